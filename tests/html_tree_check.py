#!/usr/bin/python3
"""Compares pages before and after a tag-case conversion as a browser reads them.

Usage: html_tree_check.py --case lower|upper [--same OTHER]... [--show N] ORIGINALS CONVERTED

Every file under ORIGINALS is parsed with html5lib (the parsing algorithm of
browsers) and so is the file of the same name under CONVERTED. The two trees
must be equal but for the case of element and attribute names: the text, the
attribute values, the comments, the contents of scripts and styles, the
doctype and the order of everything. A page where they are not is named with
what differs, and the status is 1.

It also counts the element and attribute names that the conversion left in
the other case, each with its cause, found from where the name stands in the
lines and 255-byte pieces the converter reads. Each --same OTHER folder must
hold the same bytes as CONVERTED (the filter's output and a run's, say).
"""

import argparse
import bisect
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
CHUNK = 255  # the longest piece of a line the converter scans at once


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
    """Where "</name" stands from `start` on, in any case, or len(data)."""
    match = re.compile(rb"</" + re.escape(name), re.I).search(data, start)
    return match.start() if match else len(data)


def names_of(data):
    """(start, end, tag_start) of each element and attribute name, as a browser's tokenizer finds them."""
    data = hide_shifted_text(data)
    n, i = len(data), 0
    while True:
        i = data.find(b"<", i)
        if i < 0:
            return
        if data.startswith(b"<!--", i):
            end = data.find(b"-->", i + 4)
            i = n if end < 0 else end + 3
            continue
        if data[i + 1:i + 2] in (b"!", b"?"):
            end = data.find(b">", i)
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
            i = find_closing(data, name, i)


def chunks_of(data):
    """The pieces the converter scans: (start, end, copied whole)."""
    pieces, script_open, at, n = [], False, 0, len(data)
    while at < n:
        lf = data.find(b"\n", at, at + CHUNK + 1)
        if lf >= 0:
            text_length = lf + 1 - at - (1 if lf > at and data[lf - 1] == ord("\r") else 0)
            end = lf + 1 if text_length <= CHUNK else at + CHUNK
        else:
            end = min(at + CHUNK, n)
        piece = data[at:end].lower()
        opening, closing = piece.rfind(b"<script"), piece.rfind(b"</script")
        if opening >= 0:
            copied, script_open = True, closing < opening
        elif closing >= 0:
            copied, script_open = True, False
        else:
            copied = script_open
        pieces.append((at, end, copied))
        at = end
    return pieces


def name_counts(original, converted, case):
    """Counter of names: all, to change (a letter of the other case), left, and left by cause."""
    other = (lambda c: 0x41 <= c <= 0x5A) if case == "lower" else (lambda c: 0x61 <= c <= 0x7A)
    counts = collections.Counter()
    pieces = chunks_of(original)
    starts = [p[0] for p in pieces]
    untouched = original == converted
    for start, end, tag in names_of(original):
        counts["names"] += 1
        if not any(other(c) for c in original[start:end]):
            continue
        counts["to change"] += 1
        if not any(other(c) for c in converted[start:end]):
            continue
        counts["left"] += 1
        piece = pieces[bisect.bisect_right(starts, start) - 1]
        if untouched:
            cause = "in a page left as it was (XHTML)"
        elif piece[2]:
            cause = "on a line copied whole for a script"
        elif b"\n" in original[tag:start]:
            cause = "a tag cut by a line end"
        elif tag < piece[0]:
            cause = "a tag cut by the 255-byte cut"
        elif end > piece[1]:
            cause = "a name cut by the 255-byte cut"
        else:
            cause = "other: " + original[tag:end][-60:].decode("latin-1")
        counts["left: " + cause] += 1
    return counts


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
    arguments.add_argument("--case", choices=("lower", "upper"), required=True)
    arguments.add_argument("--same", action="append", default=[])
    arguments.add_argument("--show", type=int, default=10, help="pages with differences shown in full")
    arguments.add_argument("originals")
    arguments.add_argument("converted")
    options = arguments.parse_args()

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
              f"({100.0 * names['left'] / names['names']:.3f}% of all names)")
        causes = sorted(((count, key[len('left: '):]) for key, count in names.items() if key.startswith("left: ")),
                        reverse=True)
        others = [c for c in causes if c[1].startswith("other: ")]
        for count, cause in [c for c in causes if not c[1].startswith("other: ")]:
            print(f"    {count:8} {cause}")
        if others:
            print(f"    {sum(c for c, _ in others):8} other, such as:")
            for count, cause in others[:5]:
                print(f"             {count:5} {cause[len('other: '):]!r}")
    return 1 if pages_differing else 0


if __name__ == "__main__":
    sys.exit(main())
