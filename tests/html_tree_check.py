#!/usr/bin/python3
"""Compares pages before and after a tag-case conversion as a browser reads them.

Usage: html_tree_check.py --case lower|upper [--same OTHER]... [--show N] ORIGINALS CONVERTED
       html_tree_check.py --legacy ORIGINALS OUT

Every file under ORIGINALS is parsed with html5lib (the parsing algorithm of
browsers) and so is the file of the same name under CONVERTED. The two trees
must be equal but for the case of element and attribute names: the text, the
attribute values, the comments, the contents of scripts and styles, the
doctype and the order of everything. A page where they are not is named with
what differs.

It also counts the element and attribute names that the conversion left in
the other case, found where a browser's tokenizer finds them in the whole
file (names_of). Each --same OTHER folder must hold the same bytes as
CONVERTED (the filter's output and a run's, say). The status is 1 when a page
differs or a name was left in the other case (but in a page left as it was
because it is XHTML).

With --legacy, each page under ORIGINALS is written to OUT with its names in
upper case, as pages were written in the 1990s: the ASCII names that
names_of finds, nothing else.
"""

import argparse
import collections
import multiprocessing
import os
import re
import sys

import html5lib
from html5lib import treewalkers

# Elements whose contents a browser reads as text, not markup.
RAW_TEXT = {b"script", b"style", b"xmp", b"iframe", b"noembed", b"noframes", b"textarea", b"title",
            b"plaintext"}
SPACE = b"\t\n\f\r "


# --- The trees -----------------------------------------------------------

def tree_events(data, encoding=None):
    """The page as a list of events, names in lower case; and its encoding."""
    parser = html5lib.HTMLParser(namespaceHTMLElements=False)
    document = parser.parse(data, override_encoding=encoding) if encoding else parser.parse(data)
    events, open_elements = [], []
    for token in treewalkers.getTreeWalker("etree")(document):
        kind = token["type"]
        if kind in ("StartTag", "EmptyTag"):
            name = token["name"].lower()
            values = sorted(((ns or "", attribute.lower()), value) for (ns, attribute), value in token["data"].items())
            events.append(("element", name, tuple(v for _, v in values), tuple(n for n, _ in values)))
            if kind == "StartTag":
                open_elements.append(name)
        elif kind == "EndTag":
            events.append(("end", token["name"].lower()))
            if open_elements:
                open_elements.pop()
        elif kind in ("Characters", "SpaceCharacters"):
            what = "script" if open_elements and open_elements[-1] in ("script", "style") else "text"
            if events and events[-1][0] == what:
                events[-1] = (what, events[-1][1] + token["data"])
            else:
                events.append((what, token["data"]))
        elif kind == "Comment":
            events.append(("comment", token["data"]))
        elif kind == "Doctype":
            events.append(("doctype", token["name"], token.get("publicId"), token.get("systemId")))
    return events, parser.documentEncoding


def first_difference(before, after):
    """What differs first between two event lists: (what, before, after), or None."""
    for old, new in zip(before, after):
        if old == new:
            continue
        if old[0] != new[0]:
            return "structure", old, new
        if old[0] == "element":
            if old[1] != new[1] or old[3] != new[3]:
                return "structure", old, new
            return "value", old, new
        return old[0], old, new
    if len(before) != len(after):
        return "structure", before[len(after):len(after) + 1], after[len(before):len(before) + 1]
    return None


# --- The names -----------------------------------------------------------

def hide_shifted_text(data):
    """ISO-2022-JP kanji as 'x', so that their bytes ("<", quotes) are no markup."""
    def blank(match):
        return match.group(1) + b"x" * len(match.group(2)) + match.group(3)
    return re.sub(rb"(\x1b\$[@B]|\x1b\(I)(.*?)(\x1b\([BJ]|$)", blank, data, flags=re.S)


def find_closing(data, name, start):
    """Where "</name" and a blank, "/" or ">" stand from `start` on, in any case, or len(data)."""
    match = re.compile(rb"</" + re.escape(name) + rb"[\t\n\f\r />]", re.I).search(data, start)
    return match.start() if match else len(data)


def names_of(data):
    """(start, end, tag_start) of each element and attribute name, as a browser's tokenizer finds them.

    Comments end at "-->" or "--!>" ("<!-->" and "<!--->" are whole ones);
    "<!" and "</" before anything but a letter at ">"; server code, "<?" and
    "<%", at "?>" and "%>" (no browser is shown it)."""
    data = hide_shifted_text(data)
    n, i = len(data), 0
    while True:
        i = data.find(b"<", i)
        if i < 0:
            return
        if data.startswith(b"<!--", i):
            if data.startswith(b">", i + 4) or data.startswith(b"->", i + 4):
                i = data.find(b">", i + 4) + 1
                continue
            ends = [e + len(m) for m in (b"-->", b"--!>") for e in [data.find(m, i + 4)] if e >= 0]
            i = min(ends) if ends else n
            continue
        if data[i + 1:i + 2] in (b"?", b"%"):
            end = data.find(data[i + 1:i + 2] + b">", i + 2)
            i = n if end < 0 else end + 2
            continue
        if data[i + 1:i + 2] == b"!" or (data[i + 1:i + 2] == b"/" and not data[i + 2:i + 3].isalpha()):
            end = data.find(b">", i + 2)
            i = n if end < 0 else end + 1
            continue
        closing = data[i + 1:i + 2] == b"/"
        k = i + 2 if closing else i + 1
        if k >= n or not data[k:k + 1].isalpha():
            i += 1
            continue
        start = k
        while k < n and data[k] not in b"\t\n\f\r />":
            k += 1
        name = data[start:k].lower()
        yield start, k, i
        while True:
            while k < n and data[k] in b"\t\n\f\r /":
                k += 1
            if k >= n or data[k] == ord(">"):
                k += 1
                break
            start = k
            k += 1
            while k < n and data[k] not in b"\t\n\f\r />=":
                k += 1
            yield start, k, i
            while k < n and data[k] in SPACE:
                k += 1
            if k < n and data[k] == ord("="):
                k += 1
                while k < n and data[k] in SPACE:
                    k += 1
                if k < n and data[k] in b"\"'":
                    end = data.find(data[k:k + 1], k + 1)
                    k = n if end < 0 else end + 1
                else:
                    while k < n and data[k] not in b"\t\n\f\r >":
                        k += 1
        i = k
        if not closing and name in RAW_TEXT:
            i = n if name == b"plaintext" else find_closing(data, name, i)


def name_counts(original, converted, case):
    """Counter of names: all, to change (a letter of the other case), left, and left by cause."""
    other = (lambda c: 0x41 <= c <= 0x5A) if case == "lower" else (lambda c: 0x61 <= c <= 0x7A)
    counts = collections.Counter()
    untouched = original == converted
    for start, end, tag in names_of(original):
        counts["names"] += 1
        if not any(other(c) for c in original[start:end]):
            continue
        counts["to change"] += 1
        if not any(other(c) for c in converted[start:end]):
            continue
        if untouched:
            counts["left in XHTML"] += 1
            continue
        counts["left"] += 1
        counts["left: " + original[max(tag, start - 60):end].decode("latin-1")] += 1
    return counts


def legacy(original):
    """The page with the ASCII letters of its names in upper case."""
    page = bytearray(original)
    for start, end, _ in names_of(original):
        if all(c < 0x80 for c in page[start:end]):
            page[start:end] = page[start:end].upper()
    return bytes(page)


# --- The pages -----------------------------------------------------------

def check_page(job):
    relative, originals, converted, same, case = job
    with open(os.path.join(originals, relative), "rb") as f:
        before = f.read()
    with open(os.path.join(converted, relative), "rb") as f:
        after = f.read()
    result = {"page": relative, "problems": []}
    for other in same:
        with open(os.path.join(other, relative), "rb") as f:
            if f.read() != after:
                result["problems"].append(("not the same bytes as " + other, "", ""))
    if len(after) != len(before):
        result["problems"].append(("length", len(before), len(after)))
        return result
    result["names"] = name_counts(before, after, case)
    if after != before:
        old, encoding = tree_events(before)
        new, _ = tree_events(after, encoding)
        difference = first_difference(old, new)
        if difference:
            result["problems"].append(difference)
    return result


def main():
    arguments = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    arguments.add_argument("--case", choices=("lower", "upper"))
    arguments.add_argument("--same", action="append", default=[])
    arguments.add_argument("--show", type=int, default=10, help="pages with differences shown in full")
    arguments.add_argument("--legacy", action="store_true", help="write legacy pages of ORIGINALS to the second folder")
    arguments.add_argument("originals")
    arguments.add_argument("converted")
    options = arguments.parse_args()

    if not options.legacy and not options.case:
        arguments.error("--case is needed")
    if options.legacy:
        for folder, _, files in os.walk(options.originals):
            for name in files:
                relative = os.path.relpath(os.path.join(folder, name), options.originals)
                with open(os.path.join(folder, name), "rb") as f:
                    page = legacy(f.read())
                os.makedirs(os.path.dirname(os.path.join(options.converted, relative)), exist_ok=True)
                with open(os.path.join(options.converted, relative), "wb") as f:
                    f.write(page)
        return 0

    jobs = []
    for folder, _, files in os.walk(options.originals):
        for name in files:
            relative = os.path.relpath(os.path.join(folder, name), options.originals)
            jobs.append((relative, options.originals, options.converted, options.same, options.case))
    jobs.sort()
    names = collections.Counter()
    differing = collections.Counter()
    shown = 0
    with multiprocessing.Pool() as pool:
        for result in pool.imap(check_page, jobs, chunksize=8):
            names.update(result.get("names", {}))
            for what, old, new in result["problems"]:
                differing[what] += 1
                if shown < options.show:
                    shown += 1
                    print(f"{result['page']}: {what} differs:\n  before: {str(old)[:300]!s}\n  after:  {str(new)[:300]!s}")
    pages_differing = sum(differing.values())
    print(f"--{options.case}: {len(jobs)} pages, {pages_differing} with differences", end="")
    print("".join(f", {count} {what}" for what, count in sorted(differing.items())))
    if names["names"]:
        print(f"  names: {names['names']}, {names['to change']} to change, {names['left']} left in the other case "
              f"({100.0 * names['left'] / names['names']:.3f}% of all names)"
              + (f", {names['left in XHTML']} in XHTML pages left as they were" if names["left in XHTML"] else ""))
        examples = sorted(((count, key[len("left: "):]) for key, count in names.items() if key.startswith("left: ")),
                          reverse=True)
        for count, where in examples[:10]:
            print(f"    {count:6} {where!r}")
    return 1 if pages_differing or names["left"] else 0


if __name__ == "__main__":
    sys.exit(main())
