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


class ToolError(Exception):
    """A run of the tool that failed: its own message and exit status."""

    def __init__(self, msg, rc, stderr=""):
        super(ToolError, self).__init__(msg)
        self.msg = msg
        self.rc = rc
        self.stderr = stderr


class Tool(object):
    """ovprintconf_<model> on this host, run with an argument list (never a shell)."""

    def __init__(self, model, rcfile=None, executable=None):
        self.name = "ovprintconf_" + model
        self.rcfile = rcfile
        if executable:
            self.path = executable
        else:
            # The model's own command; else the tool itself under the model's
            # name, so that a model that is not installed gets the tool's own
            # message rather than "not found".
            self.path = shutil.which(self.name) or shutil.which("ovprintconf")
        if not self.path:
            raise ToolError("neither %s nor ovprintconf is on the PATH of this host" % self.name, 127)

    def run(self, args):
        argv = [self.name] + list(args)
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
            # The tool's message is its one line on standard error.
            raise ToolError(err.strip() or "%s failed" % self.name, proc.returncode, err)
        return out

    def document(self):
        """The tool's --json document: options, current values and defaults."""
        return json.loads(self.run(["--json"]))


def settings_of(document):
    """Every key with its current value."""
    return dict((o["key"], o["value"]) for o in document["options"])
