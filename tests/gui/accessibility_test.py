#!/usr/bin/python3
"""The windows as a screen reader reads them, through the accessibility bus.

Starts the program (argument 1) on a folder of its own, reads every control's
kind, name, label relations and language, opens a message box, the guide
window and a run with failures from the keyboard, and checks what a screen
reader would say.
Run on a display, inside a session bus (dbus-run-session). Exits 77 (skipped)
when the accessibility layer cannot be used here.
"""
import atexit
import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import pyatspi
    import gi
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk
except ImportError:
    print("skipped: python3-pyatspi is not installed")
    sys.exit(77)

failures = []
LOG = None


def check(what, got, want):
    if got != want:
        failures.append("%s: got %r, want %r" % (what, got, want))


def relations(node):
    found = {}
    for relation in node.getRelationSet():
        kind = relation.getRelationType()
        if kind in (pyatspi.RELATION_LABEL_FOR, pyatspi.RELATION_LABELLED_BY):
            name = "labelled by" if kind == pyatspi.RELATION_LABELLED_BY else "label for"
            found[name] = sorted(relation.getTarget(i).name for i in range(relation.getNTargets()))
    return found


def language(node):
    """The language a text is said to be in, or None for a node without text."""
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    attributes = text.getDefaultAttributeSet()
    if isinstance(attributes, dict):
        return attributes.get("language")
    for attribute in attributes:
        name, _, value = attribute.partition(":")
        if name == "language":
            return value
    return None


def check_languages(what, root):
    """Every label is Japanese, as the texts are, whatever the locale."""
    for node in nodes(root):
        if node.getRole() == pyatspi.ROLE_LABEL:
            check("language of %s %r in %s" % (node.getRoleName(), node.name, what), language(node), "ja-jp")


def extents(node):
    return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def overlap(a, b):
    return a.x < b.x + b.width and b.x < a.x + a.width and a.y < b.y + b.height and b.y < a.y + a.height


def labels(root):
    return [n.name for n in nodes(root) if n.getRole() == pyatspi.ROLE_LABEL]


def nodes(node):
    yield node
    for child in node:
        if child is not None:
            yield from nodes(child)


def wait_for(find, what, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.1)
    failures.append("never appeared: " + what)
    report()


def report():
    if failures and LOG is not None:
        LOG.seek(0)
        print(LOG.read())
    for failure in failures:
        print("FAIL", failure)
    sys.exit(1 if failures else 0)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "zormin":
            return app
    return None


def window(app, role, name=None):
    for child in app:
        if child is not None and child.getRole() == role and (name is None or child.name == name):
            return child
    return None


def find(root, role, name):
    for node in nodes(root):
        if node.getRole() == role and node.name == name:
            return node
    return None


def press_key(root, role, name, keyname):
    """Puts the focus on a control and presses a key there, as a user would.
    (A control's own action would open a modal window inside the call that
    asked for it, and the program could not answer the bus until it closed.)"""
    node = find(root, role, name)
    if node is None:
        failures.append("no %s named %r" % (role, name))
        report()
    node.queryComponent().grabFocus()
    end = time.time() + 5
    while not node.getState().contains(pyatspi.STATE_FOCUSED) and time.time() < end:
        time.sleep(0.05)
    pyatspi.Registry.generateKeyboardEvent(Gdk.keyval_from_name(keyname), None, pyatspi.KEY_SYM)


def main():
    program = sys.argv[1]
    work = tempfile.mkdtemp(prefix="zormin-a11y-")
    atexit.register(shutil.rmtree, work, ignore_errors=True)  # every way out ends in sys.exit
    folder = os.path.join(work, "my_web_dir")
    os.mkdir(folder)
    open(os.path.join(folder, "top_page.htm"), "w").close()
    for i in range(7):
        with open(os.path.join(folder, "f%d.htm" % i), "w") as page:
            page.write("<P>x</P>\n")
    with open(os.path.join(work, "ZORMIN.INI"), "w") as settings:
        settings.write(folder + "\r\n")
    environment = dict(os.environ, HOME=work, XDG_CONFIG_HOME=work, XDG_DATA_HOME=work,
                       GSETTINGS_BACKEND="memory")
    global LOG
    log = LOG = open(os.path.join(work, "stderr"), "w+")
    process = subprocess.Popen([program], cwd=work, env=environment, stderr=log)
    try:
        app = wait_for(application, "the program on the accessibility bus")
        main_window = wait_for(lambda: window(app, pyatspi.ROLE_FRAME, "Velsk工房 - ZORMIN"), "the main window")

        # The kinds of controls are named in Japanese.
        check("kind of the exit button", find(main_window, pyatspi.ROLE_PUSH_BUTTON, "終了(E)").getLocalizedRoleName(),
              "プッシュボタン")

        # Every control with its name and its label; nothing else is labelled.
        expected = {
            ("text", "選択フォルダ：（最初に▼ボタンで選択してね！）"): {"labelled by": ["選択フォルダ：（最初に▼ボタンで選択してね！）"]},
            ("label", "選択フォルダ：（最初に▼ボタンで選択してね！）"): {"label for": ["選択フォルダ：（最初に▼ボタンで選択してね！）"]},
            ("table", "ファイル名選択："): {"labelled by": ["ファイル名選択："]},
            ("label", "ファイル名選択："): {"label for": ["ファイル名選択："]},
            ("combo box", "ファイル種別："): {"labelled by": ["ファイル種別："]},
            ("label", "ファイル種別："): {"label for": ["ファイル種別："]},
            ("label", "変換内容"): {"label for": ["<ﾀｸﾞ>の大文字変換", "<ﾀｸﾞ>の小文字変換"]},
            ("radio button", "<ﾀｸﾞ>の大文字変換"): {"labelled by": ["変換内容"]},
            ("radio button", "<ﾀｸﾞ>の小文字変換"): {"labelled by": ["変換内容"]},
            ("label", "変換方法"): {"label for": ["全てのファイル変換", "選択ファイルのみ変換"]},
            ("radio button", "選択ファイルのみ変換"): {"labelled by": ["変換方法"]},
            ("radio button", "全てのファイル変換"): {"labelled by": ["変換方法"]},
            ("label", "出力ﾌｧｲﾙ"): {"label for": ["サブ・フォルダ出力", "上書き出力"]},
            ("radio button", "上書き出力"): {"labelled by": ["出力ﾌｧｲﾙ"]},
            ("radio button", "サブ・フォルダ出力"): {"labelled by": ["出力ﾌｧｲﾙ"]},
            ("label", "サブ・フォルダ名："): {"label for": ["サブ・フォルダ名："]},
            ("text", "サブ・フォルダ名："): {"labelled by": ["サブ・フォルダ名："]},
        }
        for node in nodes(main_window):
            key = (node.getRoleName(), node.name)
            check("relations of %s %r" % key, relations(node), expected.pop(key, {}))
        check("controls not found", sorted(expected), [])

        # Buttons and pictures are named for what they are.
        for role, name in [(pyatspi.ROLE_PUSH_BUTTON, "フォルダを選択"), (pyatspi.ROLE_ICON, "ソルナ"),
                           (pyatspi.ROLE_ICON, "ここで整形"), (pyatspi.ROLE_PUSH_BUTTON, "Velskﾎｰﾑﾍﾟｰｼﾞ")]:
            if find(main_window, role, name) is None:
                failures.append("no %s named %r" % (role, name))
        # Underscores are part of the names shown.
        if find(main_window, pyatspi.ROLE_TABLE_CELL, "top_page.htm") is None:
            failures.append("the list does not show top_page.htm")
        check_languages("the main window", main_window)

        # A message box is an alert, read with its picture and its text: with
        # no file selected, a run says so.
        press_key(main_window, pyatspi.ROLE_PUSH_BUTTON, "変換開始(R)", "Return")
        alert = wait_for(lambda: window(app, pyatspi.ROLE_ALERT), "a message box")
        check("kind of a message box", alert.getLocalizedRoleName(), "警告")
        check("caption of a message box", alert.name, "zormin")
        check("text of a message box",
              [n.name for n in nodes(alert) if n.getRole() == pyatspi.ROLE_LABEL], ["選択ファイルがありません。"])
        check("picture of a message box", [n.name for n in nodes(alert) if n.getRole() == pyatspi.ROLE_ICON], ["警告"])
        check("buttons of a message box",
              [n.name for n in nodes(alert) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON], ["OK(O)"])
        check("relations in a message box", [relations(n) for n in nodes(alert) if relations(n)], [])
        check_languages("a message box", alert)
        press_key(alert, pyatspi.ROLE_PUSH_BUTTON, "OK(O)", "Return")
        wait_for(lambda: None if window(app, pyatspi.ROLE_ALERT) else True, "the message box closing")

        # The guide window is a dialog, whose texts that label nothing are
        # read with it: the version line and the maker's notice. Its list is
        # labelled by the line above it, nothing else is labelled.
        press_key(main_window, pyatspi.ROLE_PUSH_BUTTON, "説明書(H)", "Return")
        guide = wait_for(lambda: window(app, pyatspi.ROLE_DIALOG, "ソルナ説明書＆ﾊﾞｰｼﾞｮﾝ情報"), "the guide window")
        for line in ("ソルナ\u3000 Version 1.2", "(C) Velsk工房"):
            if find(guide, pyatspi.ROLE_LABEL, line) is None:
                failures.append("the guide has no label %r" % line)
        check_languages("the guide", guide)
        for node in nodes(guide):
            want = {}
            if node.getRole() == pyatspi.ROLE_TABLE:
                want = {"labelled by": ["ﾌﾟﾛｸﾞﾗﾑ説明："]}
            elif node.getRole() == pyatspi.ROLE_LABEL and node.name == "ﾌﾟﾛｸﾞﾗﾑ説明：":
                want = {"label for": ["ﾌﾟﾛｸﾞﾗﾑ説明："]}
            check("relations of %s %r in the guide" % (node.getRoleName(), node.name), relations(node), want)
        if find(guide, pyatspi.ROLE_ICON, "ソルナ") is None:
            failures.append("the guide's icon has no name")
        press_key(guide, pyatspi.ROLE_PUSH_BUTTON, "OK", "Return")
        wait_for(lambda: None if window(app, pyatspi.ROLE_DIALOG) else True, "the guide closing")

        # A run over all files, two of which went after they were listed:
        # each failure is an alert that names its file, read whole, placed
        # clear of the run's progress, whose bar is named and labelled by the
        # line that names the file; the run ends with one alert that counts
        # the failures, and the list no longer shows the files.
        for name in ("f1.htm", "f3.htm"):
            os.remove(os.path.join(folder, name))
        press_key(main_window, pyatspi.ROLE_RADIO_BUTTON, "全てのファイル変換", "space")
        press_key(main_window, pyatspi.ROLE_PUSH_BUTTON, "変換開始(R)", "Return")
        for name in ("f1.htm", "f3.htm"):
            text = "ファイルが選択されていません。\n[ %s ]" % name
            alert = wait_for(lambda: next((w for w in app if w is not None and w.getRole() == pyatspi.ROLE_ALERT
                                           and labels(w) == [text]), None), "the failure of " + name)
            check("description of the failure of " + name, alert.description, text)
            check("relations in the failure of " + name, [relations(n) for n in nodes(alert) if relations(n)], [])
            progress = window(app, pyatspi.ROLE_DIALOG, "zormin")
            if progress is None:
                failures.append("no progress while %s failed" % name)
                continue
            bar = next((n for n in nodes(progress) if n.getRole() == pyatspi.ROLE_PROGRESS_BAR), None)
            line = next((n for n in nodes(progress) if n.getRole() == pyatspi.ROLE_LABEL), None)
            check("name of the progress bar", bar.name if bar else None, "進行状況")
            check("progress line", line.name.split("\n")[1] if line and "\n" in line.name else None, name)
            check("relations of the progress bar", relations(bar), {"labelled by": [line.name]})
            check("relations of the progress line", relations(line), {"label for": ["進行状況"]})
            check_languages("the progress", progress)
            if overlap(extents(alert), extents(progress)):
                failures.append("the failure of %s covers the progress" % name)
            press_key(alert, pyatspi.ROLE_PUSH_BUTTON, "OK(O)", "Return")
        closing = "2 ファイルを処理できませんでした。\n[ f1.htm ]\n[ f3.htm ]"
        alert = wait_for(lambda: next((w for w in app if w is not None and w.getRole() == pyatspi.ROLE_ALERT
                                       and labels(w) == [closing]), None), "the run's last message")
        press_key(alert, pyatspi.ROLE_PUSH_BUTTON, "OK(O)", "Return")
        wait_for(lambda: None if window(app, pyatspi.ROLE_ALERT) else True, "the last message closing")
        listed = wait_for(lambda: (lambda cells: cells if "f1.htm" not in cells else None)(
            [n.name for n in nodes(main_window) if n.getRole() == pyatspi.ROLE_TABLE_CELL]), "the list read again")
        check("the list after the run", listed, ["f0.htm", "f2.htm", "f4.htm", "f5.htm", "f6.htm", "top_page.htm"])
    finally:
        process.terminate()
        process.wait(10)
    log.seek(0)
    criticals = [line for line in log if "CRITICAL" in line]
    check("critical warnings on standard error", criticals, [])
    report()


main()
