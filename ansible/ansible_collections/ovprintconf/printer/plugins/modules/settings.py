#!/usr/bin/python
# Copyright: ovprintconf developers
# Apache License 2.0 (see https://www.apache.org/licenses/LICENSE-2.0)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: settings
short_description: Desired print settings of one printer model
version_added: "1.0.0"
description:
  - Makes the stored print settings of one printer model what you say, with
    C(ovprintconf_<model>) on the managed host.
  - The tool decides everything about a value; this module passes it the
    values as you wrote them and reports what the tool did. It runs the tool
    once with every pair you give and C(--report), which tells, under the
    tool's lock, whether the settings file's bytes changed and which settings
    changed. When the bytes would stay the same, the file is left alone (same
    bytes, same inode) and the task is not changed.
  - A value the tool refuses fails the task with the tool's own message and
    exit status, whatever the file holds, and nothing changes. The tool's
    advice (the permitted choices or range, a name it may have meant, the
    models installed) follows its message in C(msg) and comes as a list in
    C(advice).
options:
  settings:
    description:
      - The desired settings. Keys are setting keys such as C(Media) or
        command-line options such as C(-md); values are value names such as
        C(Inkjet), or whole numbers.
      - A string goes to the tool exactly as written; the tool reads numbers
        as its command line does (C("1_0") or C(" 7 ") are refused).
      - An integer goes as its decimal text. YAML reads C(010) (octal) as 8,
        C(0x10) as 16 and C(0b11) as 3; quote such a value to give the tool
        its text.
      - "YAML reads an unquoted C(ON), C(OFF), C(yes), C(no), C(true) or
        C(false) as a boolean: true means C(ON) where the setting has an
        C(ON) choice, false means C(OFF) where it has an C(OFF) choice
        (such as C(ColorEnhance) or C(OVReduceSmudgeDx)), so C(ColorEnhance: ON)
        works unquoted. Otherwise a boolean is refused; quote the value."
      - Any other value (a decimal number such as C(5.0), a list, a mapping,
        null) is refused with a message naming the setting.
      - A key or value holding a control character, a line or paragraph
        separator or NUL is refused before the tool runs.
      - Settings not named are left as they are; the file is written in the
        tool's normalised form, which the diff shows whole.
    type: dict
    required: true
  backup:
    description:
      - Before a change, keep a copy of the settings file beside it, named
        after it with a time stamp, and return its path in C(backup_file).
        No copy is kept when the file does not change, in check mode, or when
        the tool refuses the change.
      - The copy is made just before the tool runs, without the tool's lock,
        and removed when the tool reports no change. The tool replaces the
        file in one step, so the copy is always one whole version of the
        settings; a change by another run in between is that run's.
    type: bool
    default: false
    version_added: "1.1.0"
extends_documentation_fragment:
  - ovprintconf.printer.tool
  - ovprintconf.printer.tool.file_attributes
attributes:
  check_mode:
    support: full
    description: The tool's C(--dry-run --report); the values are still checked by the tool, nothing is written or locked.
  diff_mode:
    support: full
    description: The settings file's whole text before and after, under its path.
  platform:
    support: full
    platforms: posix
    description: Linux hosts with ovprintconf and the printer driver installed.
notes:
  - Runs the tool on the managed host; needs Python there and nothing else.
  - Finds the tool on the managed host's C(PATH), and else in C(/usr/bin) and
    C(/usr/local/bin), where the package and C(make install) put it.
  - C(mode), C(owner) and C(group) apply to the settings file, as for
    M(ansible.builtin.file).
seealso:
  - module: ovprintconf.printer.settings_info
author:
  - ovprintconf developers (@ovprintconf)
"""

EXAMPLES = r"""
- name: Photo defaults on the tk201
  ovprintconf.printer.settings:
    model: tk201
    settings:
      Media: Glossy
      -duplex: DuplexTumble
      Brightness: 5
    backup: true

- name: ON/OFF settings (quoted, or unquoted as booleans)
  ovprintconf.printer.settings:
    model: tk201
    settings:
      ColorEnhance: "ON"
      -bidir: "OFF"

- name: A copy of the settings elsewhere, private to its owner
  ovprintconf.printer.settings:
    model: tk201
    rcfile: /srv/printers/tk201rc
    mode: "0600"
    settings:
      -md: Inkjet
"""

RETURN = r"""
changed:
  description:
    - Whether the settings file's bytes changed (in check mode, would
      change), or its mode, owner or group.
  returned: always
  type: bool
changes:
  description:
    - Every setting whose written value differs from what the file said (in
      check mode, would differ), in table order, as the tool reports it.
      Empty when the tool refused the change or nothing changed.
  returned: always
  type: list
  elements: dict
  contains:
    key:
      description: The setting key.
      type: str
      sample: Media
    option:
      description: The command-line option.
      type: str
      sample: -md
    before:
      description:
        - The value as the file said it, or null where it said nothing; of the
          type C(settings) has, a whole number for a number setting (C(5), not
          C("5")) where the file held one.
      type: raw
      sample: Folio
    after:
      description: The value written, of the type C(settings) has.
      type: raw
      sample: Glossy
normalised:
  description:
    - Whether the tool rewrote (in check mode, would rewrite) more of the file
      than the lines of the settings in C(changes), as it writes every file in
      its normalised form; a comment or a key the model does not have
      dropped, a key the file lacked added, a key named twice or lines out of
      order. With C(changes) empty, it is why C(changed) is true.
  returned: success
  type: bool
  version_added: "1.3.0"
msg:
  description:
    - What the run did, in one line (on failure, the tool's message and its advice).
  returned: always
  type: str
  sample: "Media, Brightness changed; the file was rewritten in the tool's normalised form"
path:
  description: The settings file the tool read and wrote.
  returned: when the tool ran and reported
  type: str
  sample: /opt/orvane/tk201/bin/inf/ovtk201rc
state:
  description: What C(path) is after the run, as M(ansible.builtin.file) says it.
  returned: with path
  type: str
  sample: file
mode:
  description: The settings file's permission bits after the run, in octal.
  returned: with path
  type: str
  sample: "0666"
uid:
  description: The number of the settings file's owner after the run.
  returned: with path
  type: int
  sample: 0
gid:
  description: The number of the settings file's group after the run.
  returned: with path
  type: int
  sample: 0
owner:
  description: The name of the settings file's owner after the run.
  returned: with path
  type: str
  sample: root
group:
  description: The name of the settings file's group after the run.
  returned: with path
  type: str
  sample: root
size:
  description: The settings file's size in bytes after the run.
  returned: with path
  type: int
  sample: 412
secontext:
  description: The settings file's SELinux context after the run.
  returned: with path, on a host where SELinux is enabled
  type: str
  sample: system_u:object_r:usr_t:s0
diff:
  description: The settings file's whole text before and after, under its path.
  returned: in diff mode, when the tool ran and reported
  type: dict
settings:
  description:
    - Every setting key with its value after the run (in check mode, as it is now).
    - They are the values the tool's C(--json) gave before the change, with the changes it reported.
  returned: success
  type: dict
  sample: {"Media": "Glossy", "Brightness": 5}
backup_file:
  description: The copy of the settings file made before the change.
  returned: when backup is true and the settings changed
  type: str
  sample: /opt/orvane/tk201/bin/inf/ovtk201rc.4242.2026-12-17@10:15:00~
rc:
  description: >-
    The tool's exit status when it failed (1 file error, 2 invalid value, 11 refused choice, 12 out of range,
    13 busy, 14 the change was made but its report was lost, when the task also returns changed ...).
  returned: when the tool ran and failed
  type: int
stderr:
  description: The tool's standard error when it failed.
  returned: when the tool ran and failed
  type: str
advice:
  description: What the tool advises after its message, one line each.
  returned: failure
  type: list
  elements: str
  sample: ["-md takes Plain Inkjet Glossy", "Folio is a choice of -pt"]
"""

import os

from ansible.module_utils.basic import AnsibleModule

try:
    from ansible_collections.ovprintconf.printer.plugins.module_utils import ovprintconf as ov
except ValueError:
    # Debian 12's ansible-lint (6.13) loads this file to check a task's
    # options while Ansible's collection loader holds the playbook's
    # collections/ directory as a relative path, from which it reads no
    # file ("relative resource paths not supported"): the utilities are then
    # read from beside this file. A module that Ansible runs never gets here.
    import importlib.util

    _UTILS = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "module_utils", "ovprintconf.py")
    _SPEC = importlib.util.spec_from_file_location("ansible_collections.ovprintconf.printer.plugins.module_utils.ovprintconf", _UTILS)
    ov = importlib.util.module_from_spec(_SPEC)
    _SPEC.loader.exec_module(ov)


def backup_copy(module, path):
    """A copy of the file beside it, as Ansible's own modules keep one: its
    owner, group, mode and times kept."""
    try:
        return module.backup_local(path)
    except Exception as e:  # backup_local fails the task itself on most errors
        raise ov.ToolError("cannot keep a copy of %s before the change: %s" % (path, e))


def change(module, tool, document, pairs, result):
    """Runs the change (with a copy first when asked); fills result. The
    tool's one --report run decides and makes the change and says what
    changed; the copy of a run that changed nothing is dropped. With the
    --json run before it, that is two runs of the tool for a change."""
    if module.check_mode:
        return tool.report(["--dry-run"] + pairs)
    backup_file = ""
    if module.params["backup"]:
        backup_file = backup_copy(module, document["settings_file"])
    try:
        report = tool.report(pairs)
    except ov.ReportLost:
        # The file holds the change: the task says so, and keeps the copy.
        result["changed"] = True
        if backup_file:
            result["backup_file"] = backup_file
        raise
    except ov.ToolError:
        if backup_file:
            os.unlink(backup_file)  # nothing changed: no copy
        raise
    if backup_file and not report["changed"]:
        os.unlink(backup_file)  # nothing to change, or another run made the change first
    elif backup_file:
        result["backup_file"] = backup_file
    return report


def message(check_mode, changes, normalised, attributes):
    """What the run did, in a line: the settings it changed, a rewrite into
    the tool's normalised form, the file's attributes."""
    done = []
    if changes:
        # A file that lacked most keys gets them all: a count says that better.
        names = ", ".join(c["key"] for c in changes) if len(changes) <= 3 else "%d settings" % len(changes)
        done.append("%s %s" % (names, "would change" if check_mode else "changed"))
    if normalised:
        done.append("the file %s in the tool's normalised form%s" % (
            "would be rewritten" if check_mode else "was rewritten",
            " (no setting changed)" if not changes else ""))
    if attributes:
        done.append("the file's mode, owner, group or attributes %s" % ("would be set" if check_mode else "set"))
    return "; ".join(done) or "no setting changed"


def main():
    module = AnsibleModule(
        argument_spec=dict(ov.COMMON_OPTIONS, settings=dict(type="dict", required=True),
                           backup=dict(type="bool", default=False)),
        supports_check_mode=True,
        add_file_common_args=True,
    )
    result = dict(changed=False, changes=[])
    try:
        tool = ov.Tool(module, module.params["model"], module.params["rcfile"], module.params["executable"])
        document = tool.document()
        pairs = ov.command_pairs(module.params["settings"], document)
        report = change(module, tool, document, pairs, result)
        path = report["settings_file"]
        changes = ov.typed_changes(document, report["changes"])
        result.update(changed=report["changed"], changes=changes, normalised=ov.normalised(report), path=path)
        if module._diff:
            result["diff"] = dict(before=report["before"], after=report["after"], before_header=path,
                                  after_header=path)
        file_args = module.load_file_common_arguments(module.params, path=path)
        attributes = module.set_fs_attributes_if_different(file_args, False)
        result["changed"] = result["changed"] or attributes
        result["msg"] = message(module.check_mode, changes, result["normalised"], attributes)
        # What the file holds now: the values read before, with the
        # report's changes (in check mode, as it is now).
        result["settings"] = ov.settings_of(document)
        if not module.check_mode:
            result["settings"].update(ov.settings_after(document, changes))
    except ov.ToolError as e:
        result.update(e.result())
        module.fail_json(msg=e.msg, **result)
    module.exit_json(**result)


if __name__ == "__main__":
    main()
