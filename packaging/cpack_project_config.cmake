# Read by cpack as it starts (CPACK_PROJECT_CONFIG_FILE). The packages are
# reproducible: cpack gives every file in them, and their own members, the
# time SOURCE_DATE_EPOCH names, which is the last commit's unless it is set.
# Without git (a tree unpacked from an archive), the files keep their times.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_ZORMIN_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  endif()
endif()
