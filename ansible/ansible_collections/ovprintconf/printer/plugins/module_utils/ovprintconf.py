# Copyright: ovprintconf developers
# Apache License 2.0 (see https://www.apache.org/licenses/LICENSE-2.0)
"""Running ovprintconf_<model> on the managed host, for the modules of this collection.

The tool is the one authority on settings: these helpers pass it what the
user wrote and report what it did. They decide no rule of the tool's (what a
number is, which values a model permits, which options it hides, what the
file says): the tool does, in its --json document and its --report."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import errno
import json
import os
import platform
import re

try:
    TEXT_TYPES = (str, unicode)  # noqa: F821  (Python 2.7)
except NameError:
    TEXT_TYPES = (str,)


COMMON_OPTIONS = dict(
    model=dict(type="str", required=True),
    rcfile=dict(type="path"),
    executable=dict(type="path"),
)

# Where the project installs the tool: the Debian package, then make install.
# A remote PATH (a non-login shell, sudo's secure_path) may lack either.
INSTALL_DIRS = ["/usr/bin", "/usr/local/bin"]

# The tool's lines on standard error: its message, then its advice.
HINT_PREFIX = "hint: "
WAITING_PREFIX = "waiting for another run"

# Characters no key or value may hold: they would split or disguise a line
# of the settings file or of a message (C0 and C1 controls, DEL, the line
# and paragraph separators).
UNSAFE = re.compile(u"[\u0000-\u001f\u007f-\u009f\u2028\u2029]")

# A model is a file name's tail: letters, digits and a few marks.
MODEL = re.compile(r"[A-Za-z0-9][A-Za-z0-9._+-]*\Z")

# The oldest tool this collection works with: the first that names its
# version and its command words in --json, and has --report.
MINIMUM_TOOL_VERSION = "1.1.0"

# The fields of the tool's documents that these modules read.
DOCUMENT_FIELDS = ("version", "settings_file", "options", "hidden_options", "command_words")
REPORT_FIELDS = ("changed", "changes", "before", "after", "settings_file")


class ToolError(Exception):
    """A run of the tool that failed, or a refusal before it ran: the line to
    show, the exit status (None when the tool did not run) and the advice."""

    def __init__(self, line, rc=None, stderr="", advice=None):
        super(ToolError, self).__init__(line)
        self.line = line
        self.rc = rc
        self.stderr = stderr
        self.advice = list(advice or [])

    @property
    def msg(self):
        """The tool's line, then each piece of advice on a line of its own."""
        return "\n".join([self.line] + self.advice)

    def result(self):
        """What a failed task returns besides its message."""
        out = dict(advice=self.advice)
        if self.rc is not None:
            out.update(rc=self.rc, stderr=self.stderr)
        return out


def split_stderr(text):
    """The tool's message lines and its advice, from its standard error."""
    lines = []
    advice = []
    for line in text.splitlines():
        if line.startswith(HINT_PREFIX):
            advice.append(line[len(HINT_PREFIX):])
        elif line and not line.startswith(WAITING_PREFIX):
            lines.append(line)
    return "\n".join(lines), advice


def check_model(model):
    """Refuses a model that is empty or could make a path of the command's name."""
    if not isinstance(model, TEXT_TYPES) or not MODEL.match(model):
        raise ToolError("model %s is not a model name (letters, digits, '.', '_', '+' and '-'; no '/')"
                        % json.dumps(model))


def check_text(key, value):
    """Refuses a key or value holding a character that is not text on one line."""
    for text in (key, value):
        if isinstance(text, TEXT_TYPES) and UNSAFE.search(text):
            raise ToolError("%s: the %s holds a control character or line separator, which no setting has"
                            % (json.dumps(key), "name" if text is key else "value"))


class ReportLost(ToolError):
    """The tool saved the change but could not write its --report: the
    settings are changed, and a second run reports nothing to change."""


# The tool's exit status for that.
REPORT_LOST = 14


class BadValue(Exception):
    """A value of a type the tool cannot take, with the reason."""


def value_text(key, option, value):
    """The value as the user wrote it, as the tool's command line takes it: a
    string as it is, a whole number as its decimal text. YAML reads an
    unquoted ON, OFF, yes, no, true or false as a boolean: true is ON where
    the option has an ON choice, false is OFF where it has OFF; anything else
    is refused, naming the key and what the user wrote. For a name the tool
    does not show (unknown, or hidden by the model) a boolean goes as yes or
    no: the tool refuses the name with its own line."""
    if isinstance(value, bool) and (option is None or "kind" not in option):
        return "yes" if value else "no"
    if isinstance(value, bool):
        wanted = "ON" if value else "OFF"
        choices = [c["value"] for c in (option or {}).get("choices", [])]
        if wanted in choices:
            return wanted
        raise BadValue("%s: an unquoted %s (YAML reads ON, OFF, yes, no, true and false so) means %s, "
                       "which %s has no choice of; quote the value" % (key, str(value).lower(), wanted, key))
    if isinstance(value, int):
        return str(value)
    if isinstance(value, TEXT_TYPES):
        return value
    if isinstance(value, float):
        kind = "a decimal number (%r)" % value
    elif isinstance(value, dict):
        kind = "a mapping"
    elif isinstance(value, (list, tuple)):
        kind = "a list"
    elif value is None:
        raise BadValue("%s: no value is given; give a value name or a whole number" % key)
    else:
        kind = "of type %s" % type(value).__name__
    raise BadValue("%s: the value is %s; give a value name or a whole number" % (key, kind))


def options_by_name(document):
    """Every option the tool knows for the model by option and by key: those it
    shows with their choices, and those it hides (which it then refuses)."""
    by_name = {}
    for option in document.get("options", []) + document.get("hidden_options", []):
        by_name[option["key"]] = option
        by_name[option["option"]] = option
    return by_name


def check_name(name, document):
    """Refuses a name that the tool's command line reads as a word of its own
    (the tool lists them in --json) or as a mode word: passed as a setting,
    the tool would obey it rather than refuse it."""
    if not isinstance(name, TEXT_TYPES):
        return
    if name == "-rcfile":
        raise ToolError("-rcfile is not a setting; give the file as rcfile")
    if name in document.get("command_words", []) or name.startswith("--"):
        raise ToolError("%s is not a setting: it is a word of the tool's command line" % name)


def command_pairs(settings, document):
    """The tool's option/value pairs for the desired settings, in the order
    given. A name the tool does not know passes as it is: the tool refuses
    it with its own message. A name that is a word of the tool's command
    line is refused here: the tool would not refuse it."""
    by_name = options_by_name(document)
    pairs = []
    seen = {}
    for name, value in settings.items():
        check_text(name, value)
        check_name(name, document)
        option = by_name.get(name)
        if option is not None:
            if option["key"] in seen:
                raise ToolError("%s is named twice (as %s and %s)" % (option["key"], seen[option["key"]], name))
            seen[option["key"]] = name
        try:
            text = value_text(name, option, value)
        except BadValue as e:
            raise ToolError(str(e))
        pairs += [option["option"] if option else name, text]
    return pairs


def parse_json(text, what, path, fields=()):
    """The JSON object the tool printed, with the fields the modules read; a
    clear failure when it is not one or lacks one."""
    try:
        doc = json.loads(text)
    except ValueError:
        doc = None
    if not isinstance(doc, dict):
        first = (text.strip().splitlines() or ["nothing"])[0][:200]
        raise ToolError("%s printed no %s (it printed %s); is it ovprintconf?" % (path, what, json.dumps(first)))
    require_fields(doc, what, path, fields)
    return doc


def require_fields(doc, what, path, fields):
    """Refuses a document of the tool's without a field the modules read."""
    missing = [field for field in fields if field not in doc]
    if missing:
        raise ToolError("%s printed a %s without %s" % (path, what, ", ".join(missing)))


def version_key(text):
    """A version's numbers and whether it is their release, for comparing;
    None when it is not a version. A development build between releases is
    marked (1.1.1~dev): after 1.1.0, before the release 1.1.1, as dpkg
    orders it; its build part (+20270105030112.ga9c66dd0f1, its commit)
    does not count."""
    match = re.match(r"([0-9]+(?:\.[0-9]+)*)(~[0-9A-Za-z.]+)?(?:\+[0-9A-Za-z.]+)?\Z", text) if isinstance(text, TEXT_TYPES) else None
    if not match:
        return None
    return tuple(int(part) for part in match.group(1).split(".")), match.group(2) is None


def check_version(doc):
    """Refuses a tool older than MINIMUM_TOOL_VERSION, or one that does not
    say its version (every tool before it), before anything is changed."""
    have = doc.get("version")
    key = version_key(have)
    if key is not None and key >= version_key(MINIMUM_TOOL_VERSION):
        return
    what = have if key is not None else "one that names no version (older than %s)" % MINIMUM_TOOL_VERSION
    raise ToolError("ovprintconf %s or later is needed; %s has %s" % (MINIMUM_TOOL_VERSION, platform.node(), what))


class Tool(object):
    """ovprintconf_<model> on the managed host, run by the module with an
    argument list (never a shell), under the name that tells it the model."""

    def __init__(self, module, model, rcfile=None, executable=None):
        check_model(model)
        self.module = module
        self.name = "ovprintconf_" + model
        self.rcfile = rcfile
        # The model's own command; else the tool itself under the model's
        # name, so that a model that is not installed gets the tool's own
        # message (and the installed models) rather than "not found".
        self.path = executable or module.get_bin_path(self.name, opt_dirs=INSTALL_DIRS) or \
            module.get_bin_path("ovprintconf", opt_dirs=INSTALL_DIRS)
        if not self.path:
            raise ToolError("neither %s nor ovprintconf was found on this host" % self.name,
                            advice=["looked on the PATH and in %s" % ", ".join(INSTALL_DIRS),
                                    "install ovprintconf there, or give the tool's path as executable"])
        self.command = self.path
        if os.path.basename(self.path) != self.name:
            # The tool learns the model from its name: a link of that name.
            self.command = os.path.join(module.tmpdir, self.name)
            if not os.path.lexists(self.command):
                os.symlink(os.path.abspath(self.path), self.command)

    def run(self, args):
        """Standard output of the tool run with args; ToolError when it fails.
        Asks for the tool's advice, which it otherwise gives on a terminal only."""
        argv = [self.command, "--hints"] + list(args)
        if self.rcfile:
            argv += ["-rcfile", self.rcfile]
        # Every word as it is: no ~ or $VAR expansion, and a failure to start
        # the tool (too long a value, not a program) is said as such, not as
        # an exit status the tool could have given.
        try:
            rc, out, err = self.module.run_command(argv, environ_update=dict(LC_ALL="C"), encoding="utf-8",
                                                   errors="replace", expand_user_and_vars=False,
                                                   handle_exceptions=False)
        except (OSError, IOError) as e:
            why = os.strerror(e.errno) if e.errno else str(e)
            advice = ["a value is too long for one command line"] if e.errno == errno.E2BIG else []
            raise ToolError("cannot run %s: %s" % (self.path, why), advice=advice)
        if rc != 0:
            line, advice = split_stderr(err)
            if rc == REPORT_LOST:
                raise ReportLost("the change was made, its report was lost: " + line, rc, err, advice)
            raise ToolError(line or "%s failed with status %d" % (self.name, rc), rc, err, advice)
        return out

    def document(self):
        """The tool's --json document: options, current values and defaults.
        A tool too old for this collection is refused here, before anything
        else runs."""
        doc = parse_json(self.run(["--json"]), "--json document", self.path)
        check_version(doc)
        require_fields(doc, "--json document", self.path, DOCUMENT_FIELDS)
        return doc

    def report(self, args):
        """The tool's --report of a change (args after --report)."""
        return parse_json(self.run(["--report"] + list(args)), "--report", self.path, REPORT_FIELDS)


def settings_of(document):
    """Every key with its current value."""
    return dict((o["key"], o["value"]) for o in document["options"])


def not_permitted_of(document):
    """Every key whose current value the model would refuse (a choice its
    capability file does not permit, a number outside its range), with that
    value: what C(--show) marks "(not permitted)"."""
    return dict((o["key"], o["value"]) for o in document["options"] if o.get("value_permitted") is False)


def typed_value(kinds, key, value):
    """A value of the tool's text as the settings have it: a whole number for
    a setting the document says is a number, as the document gives it."""
    if kinds.get(key) == "number" and isinstance(value, TEXT_TYPES):
        try:
            return int(value)
        except ValueError:
            pass
    return value


def typed_changes(document, changes):
    """The report's changes with before and after of the settings' types."""
    kinds = dict((o["key"], o.get("kind")) for o in document["options"])
    return [dict(c, before=typed_value(kinds, c["key"], c["before"]), after=typed_value(kinds, c["key"], c["after"]))
            for c in changes]


def settings_after(document, changes):
    """Every changed key with its value after a change (changes as
    typed_changes gives them)."""
    return dict((c["key"], c["after"]) for c in changes)


def normalised(report):
    """Whether the tool rewrote more of the file than the lines of the
    settings it changed: a comment or a key the model does not have dropped,
    a key the file lacked added, a key named twice, lines out of order."""
    keys = set(c["key"] for c in report["changes"])

    def others(text):
        return [line for line in (text or "").splitlines() if line.split("=", 1)[0] not in keys]
    return bool(report["changed"]) and others(report["before"]) != others(report["after"])
