# Copyright: ovprintconf developers
# Apache License 2.0 (see https://www.apache.org/licenses/LICENSE-2.0)
"""Running ovprintconf_<model> on the managed host, for the modules of this collection."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import shutil
import subprocess


COMMON_OPTIONS = dict(
    model=dict(type="str", required=True),
    rcfile=dict(type="path"),
    executable=dict(type="path"),
)

# Where the project installs the tool: the Debian package, then make install.
# A remote PATH (a non-login shell, sudo's secure_path) may lack either.
INSTALL_DIRS = ("/usr/bin", "/usr/local/bin")

# The tool's lines on standard error: its message, then its advice.
HINT_PREFIX = "hint: "
WAITING_PREFIX = "waiting for another run"


class ToolError(Exception):
    """A run of the tool that failed: its own message line, exit status and
    the advice it gave (its hints, which it also prints on a terminal)."""

    def __init__(self, line, rc, stderr="", advice=None):
        super(ToolError, self).__init__(line)
        self.line = line
        self.rc = rc
        self.stderr = stderr
        self.advice = list(advice or [])

    @property
    def msg(self):
        """The tool's line, then each piece of advice on a line of its own."""
        return "\n".join([self.line] + self.advice)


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


def find_tool(name, search_path=None, install_dirs=None):
    """The path of the model's command, else of the tool itself: on the PATH
    first, then where the project installs it. None when neither is found."""
    dirs = (search_path if search_path is not None else os.environ.get("PATH", "")).split(os.pathsep)
    dirs += [d for d in (INSTALL_DIRS if install_dirs is None else install_dirs) if d not in dirs]
    for program in (name, "ovprintconf"):
        found = shutil.which(program, path=os.pathsep.join(dirs))
        if found:
            return found
    return None


class Tool(object):
    """ovprintconf_<model> on this host, run with an argument list (never a shell)."""

    def __init__(self, model, rcfile=None, executable=None):
        self.name = "ovprintconf_" + model
        self.rcfile = rcfile
        # The model's own command; else the tool itself under the model's
        # name, so that a model that is not installed gets the tool's own
        # message (and the installed models) rather than "not found".
        self.path = executable or find_tool(self.name)
        if not self.path:
            raise ToolError("neither %s nor ovprintconf was found on this host" % self.name, 127,
                            advice=["looked on the PATH and in %s" % ", ".join(INSTALL_DIRS),
                                    "install ovprintconf there, or give the tool's path as executable"])

    def run(self, args):
        """Standard output of the tool run with args; ToolError when it fails.
        Asks for the tool's advice, which it otherwise gives on a terminal only."""
        argv = [self.name, "--hints"] + list(args)
        if self.rcfile:
            argv += ["-rcfile", self.rcfile]
        try:
            proc = subprocess.run(argv, executable=self.path, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  env=dict(os.environ, LC_ALL="C"), check=False)
        except OSError as e:
            raise ToolError("cannot run %s: %s" % (self.path, e), 127)
        out = proc.stdout.decode("utf-8", "replace")
        err = proc.stderr.decode("utf-8", "replace")
        if proc.returncode != 0:
            line, advice = split_stderr(err)
            raise ToolError(line or "%s failed" % self.name, proc.returncode, err, advice)
        return out

    def document(self):
        """The tool's --json document: options, current values and defaults."""
        return json.loads(self.run(["--json"]))

    def refuse_name(self, name):
        """The tool's own refusal of a name that is neither an option nor a
        key, with its advice (did you mean)."""
        self.run(["--get", name])
        # Not reached for a name the document lacks; but never pass silently.
        raise ToolError("%s is not an option or key of the %s" % (name, self.name), 2)


def settings_of(document):
    """Every key with its current value."""
    return dict((o["key"], o["value"]) for o in document["options"])


def is_on_off(option):
    """Whether a selection's choices are exactly ON and OFF."""
    return sorted(c["value"] for c in option.get("choices", [])) == ["OFF", "ON"]


class BadValue(Exception):
    """A value of a type the tool cannot take, with the reason."""


def value_text(key, option, value):
    """The value as the tool's command line takes it. YAML gives unquoted ON,
    OFF, yes, no, true and false as booleans: for a key whose choices are ON
    and OFF they mean ON and OFF. Strings and whole numbers pass as they are;
    anything else is refused, naming the key and the type."""
    if isinstance(value, bool):
        if is_on_off(option):
            return "ON" if value else "OFF"
        raise BadValue("%s: %s is a boolean (YAML reads an unquoted ON, OFF, yes, no, true or false so), "
                       "and %s has no ON/OFF choice; quote the value" % (key, value, key))
    if isinstance(value, int):
        return str(value)
    if isinstance(value, str):
        return value
    if isinstance(value, float):
        kind = "a decimal number"
    elif isinstance(value, dict):
        kind = "a mapping"
    elif isinstance(value, (list, tuple)):
        kind = "a list"
    elif value is None:
        kind = "empty (null)"
    else:
        kind = "of type %s" % type(value).__name__
    raise BadValue("%s: %r is %s; give a value name or a whole number" % (key, value, kind))
