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
  - Reads the current settings with C(--json), then runs the tool once with
    exactly the option/value pairs whose value differs. When nothing differs,
    the tool is not run and the file is left alone (same bytes, same inode).
  - The tool checks every value against what the model's capability file
    permits; a refused value fails the task with the tool's own message and
    exit status, and changes nothing. The tool's advice (the permitted
    choices or range, a name it may have meant, the models installed) follows
    its message in O(msg) and comes as a list in RV(advice).
options:
  settings:
    description:
      - The desired settings. Keys are setting keys such as C(Media) or
        command-line options such as C(-md); values are value names such as
        C(Inkjet), or whole numbers, as strings or integers.
      - "YAML reads an unquoted C(ON), C(OFF), C(yes), C(no), C(true) or
        C(false) as a boolean. For a setting whose choices are C(ON) and
        C(OFF) (such as C(ColorEnhance) or C(-bidir)), a boolean means
        C(ON) (true) or C(OFF) (false), so C(ColorEnhance: ON) works unquoted.
        For any other setting a boolean is refused; quote the value."
      - Any other value that is not a string or a whole number (a decimal
        number such as C(5.0), a list, a mapping, null) is refused with a
        message naming the setting and the type.
      - Settings not named are left as they are.
    type: dict
    required: true
  backup:
    description:
      - Before a change, keep a copy of the settings file beside it, named
        after it with a time stamp, and return its path in RV(backup_file).
        No copy is made when nothing changes, in check mode, or when the tool
        refuses the change.
      - The copy is made just before the tool runs, without the tool's lock.
        It need not be taken under the lock, since the tool replaces the file
        in one step, so the copy is always one whole version of the
        settings, the one in place just before this task's change. A change
        by another run in between is that run's, and holding the lock while
        the tool runs would only make the tool wait for the module.
    type: bool
    default: false
    version_added: "1.1.0"
extends_documentation_fragment:
  - ovprintconf.printer.tool
attributes:
  check_mode:
    support: full
    description: Reports the changes without writing or locking anything; the values are still checked by the tool (C(--dry-run)).
  diff_mode:
    support: full
    description: The C(Key=value) lines of the settings that change, before and after, under the settings file's path.
  platform:
    support: full
    platforms: posix
    description: Linux hosts with ovprintconf and the printer driver installed.
notes:
  - Runs the tool on the managed host; needs Python 3 there and nothing else.
  - Finds the tool on the managed host's C(PATH), and else in C(/usr/bin) and
    C(/usr/local/bin), where the package and C(make install) put it.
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

- name: ON/OFF settings may stay unquoted
  ovprintconf.printer.settings:
    model: tk201
    settings:
      ColorEnhance: ON
      -bidir: false

- name: A copy of the settings elsewhere
  ovprintconf.printer.settings:
    model: tk201
    rcfile: /srv/printers/tk201rc
    settings:
      -md: Inkjet
"""

RETURN = r"""
changed:
  description:
    - Whether the settings file changed (in check mode, would change). Also
      true when the task failed after the file was written.
  returned: always
  type: bool
changes:
  description:
    - Every setting that changed (in check mode, would change), in table
      order. Empty when the tool refused the change.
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
      description: The value before.
      type: raw
      sample: PlainDuplex
    after:
      description: The value after.
      type: raw
      sample: Glossy
settings:
  description: Every setting key with its value after the run (in check mode, as it would be).
  returned: success
  type: dict
  sample: {"Media": "Glossy", "Brightness": 5}
backup_file:
  description: The copy of the settings file made before the change.
  returned: when I(backup=true) and the settings changed
  type: str
  sample: /opt/orvane/tk201/bin/inf/ovtk201rc.4242.2026-12-17@10:15:00~
rc:
  description: The tool's exit status when it failed (2 invalid value, 11 refused choice, 12 out of range, 13 busy ...).
  returned: failure
  type: int
advice:
  description: What the tool advises after its message, one line each.
  returned: failure
  type: list
  elements: str
  sample: ["-md takes Plain Inkjet Glossy", "Folio is a choice of -pt"]
"""

import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.ovprintconf.printer.plugins.module_utils import ovprintconf as ov


def wanted_values(module, tool, document):
    """The desired settings by key: (option, value text), in the tool's terms."""
    by_name = {}
    for option in document["options"]:
        by_name[option["key"]] = option
        by_name[option["option"]] = option
    wanted = {}
    for name, value in module.params["settings"].items():
        option = by_name.get(name)
        if option is None:
            tool.refuse_name(name)  # the tool's own message and advice
        if option["key"] in wanted:
            module.fail_json(msg="%s is named twice (as %s and %s)" % (option["key"], option["option"], option["key"]),
                             changed=False, changes=[])
        try:
            wanted[option["key"]] = (option, ov.value_text(name, option, value))
        except ov.BadValue as e:
            module.fail_json(msg=str(e), changed=False, changes=[])
    return wanted


def desired_value(option, text):
    """The value as the tool would store it, for comparing; None when it cannot
    be told here (the tool then decides, and refuses what it must)."""
    if option["kind"] == "number":
        try:
            return int(text.strip())
        except ValueError:
            return None
    return text


def plan(wanted, document):
    """The changes the desired settings make, in table order."""
    changes = []
    for option in document["options"]:
        if option["key"] not in wanted:
            continue
        text = wanted[option["key"]][1]
        desired = desired_value(option, text)
        if desired is not None and desired == option["value"]:
            continue
        changes.append(dict(key=option["key"], option=option["option"], before=option["value"],
                            after=desired if desired is not None else text))
    return changes


def side_of(changes, side):
    return "".join("%s=%s\n" % (c["key"], c[side]) for c in changes)


def diff_of(changes, path):
    return dict(before=side_of(changes, "before"), after=side_of(changes, "after"),
                before_header=path, after_header=path)


def apply(module, tool, changes, pairs, path, result):
    """Runs the change, with a backup first when asked; fills result."""
    backup_file = module.backup_local(path) if module.params["backup"] else ""
    try:
        tool.run(pairs)
    except ov.ToolError:
        if backup_file:
            os.unlink(backup_file)  # nothing changed: no copy
        raise
    result.update(changed=True, changes=changes)
    if backup_file:
        result["backup_file"] = backup_file
    try:
        result["settings"] = ov.settings_of(tool.document())
    except ov.ToolError as e:
        # The file holds the new settings: say so, and why the task failed.
        e.line = "the settings were written, but reading them back failed: " + e.line
        raise


def main():
    module = AnsibleModule(
        argument_spec=dict(ov.COMMON_OPTIONS, settings=dict(type="dict", required=True),
                           backup=dict(type="bool", default=False)),
        supports_check_mode=True,
    )
    result = dict(changed=False, changes=[])
    try:
        tool = ov.Tool(module.params["model"], module.params["rcfile"], module.params["executable"])
        document = tool.document()
        changes = plan(wanted_values(module, tool, document), document)
        pairs = []
        for change in changes:
            pairs += [change["option"], str(change["after"])]
        path = document["settings_file"]
        if changes and module.check_mode:
            # The tool checks the values as a real run would, and writes nothing.
            tool.run(["--dry-run"] + pairs)
            settings = ov.settings_of(document)
            settings.update((c["key"], c["after"]) for c in changes)
            result.update(changed=True, changes=changes, settings=settings)
        elif changes:
            apply(module, tool, changes, pairs, path, result)
        else:
            result["settings"] = ov.settings_of(document)
    except ov.ToolError as e:
        module.fail_json(msg=e.msg, rc=e.rc, stderr=e.stderr, advice=e.advice, **result)
    if module._diff:
        result["diff"] = diff_of(result["changes"], path)
    module.exit_json(**result)


if __name__ == "__main__":
    main()
