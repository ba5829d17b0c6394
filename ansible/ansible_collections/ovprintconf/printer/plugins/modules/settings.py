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
    exit status, and changes nothing.
options:
  settings:
    description:
      - The desired settings. Keys are setting keys such as C(Media) or
        command-line options such as C(-md); values are value names such as
        C(Inkjet) or numbers, as strings or integers.
      - Settings not named are left as they are.
    type: dict
    required: true
extends_documentation_fragment:
  - ovprintconf.printer.tool
attributes:
  check_mode:
    support: full
    description: Reports the changes without writing or locking anything; the values are still checked by the tool (C(--dry-run)).
  diff_mode:
    support: full
    description: The C(Key=value) lines of the settings that change, before and after.
notes:
  - Runs the tool on the managed host; needs Python 3 there and nothing else.
seealso:
  - module: ovprintconf.printer.settings_info
author:
  - ovprintconf developers
"""

EXAMPLES = r"""
- name: Photo defaults on the tk201
  ovprintconf.printer.settings:
    model: tk201
    settings:
      Media: Glossy
      -duplex: DuplexTumble
      Brightness: 5

- name: A copy of the settings elsewhere
  ovprintconf.printer.settings:
    model: tk201
    rcfile: /srv/printers/tk201rc
    settings:
      -md: Inkjet
"""

RETURN = r"""
changed:
  description: Whether any setting changed (in check mode, would change).
  returned: always
  type: bool
changes:
  description: Every setting that changed (would change), in table order.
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
rc:
  description: The tool's exit status when it failed (11 refused choice, 12 out of range, 13 busy ...).
  returned: failure
  type: int
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.ovprintconf.printer.plugins.module_utils import ovprintconf as ov


def desired_value(option, value):
    """The value as the tool would store it, for comparing; None when it cannot
    be told here (the tool then decides, and refuses what it must)."""
    if option["kind"] == "number":
        try:
            return int(str(value).strip())
        except ValueError:
            return None
    return str(value)


def plan(module, document):
    """The changes the desired settings make, in table order."""
    by_name = {}
    for option in document["options"]:
        by_name[option["key"]] = option
        by_name[option["option"]] = option
    wanted = {}
    for name, value in module.params["settings"].items():
        option = by_name.get(name)
        if option is None:
            module.fail_json(msg="%s is not an option or key of the %s" % (name, module.params["model"]))
        if option["key"] in wanted:
            module.fail_json(msg="%s is named twice (as %s and %s)" % (option["key"], option["option"], option["key"]))
        wanted[option["key"]] = (option, value)
    changes = []
    for option in document["options"]:
        if option["key"] not in wanted:
            continue
        value = wanted[option["key"]][1]
        desired = desired_value(option, value)
        if desired is not None and desired == option["value"]:
            continue
        changes.append(dict(key=option["key"], option=option["option"], before=option["value"],
                            after=desired if desired is not None else str(value)))
    return changes


def diff_of(changes):
    lines = lambda side: "".join("%s=%s\n" % (c["key"], c[side]) for c in changes)
    return dict(before=lines("before"), after=lines("after"))


def main():
    module = AnsibleModule(
        argument_spec=dict(ov.COMMON_OPTIONS, settings=dict(type="dict", required=True)),
        supports_check_mode=True,
    )
    changes = []
    try:
        tool = ov.Tool(module.params["model"], module.params["rcfile"], module.params["executable"])
        document = tool.document()
        changes = plan(module, document)
        pairs = []
        for change in changes:
            pairs += [change["option"], str(change["after"])]
        settings = ov.settings_of(document)
        if changes and module.check_mode:
            # The tool checks the values as a real run would, and writes nothing.
            tool.run(["--dry-run"] + pairs)
            settings.update((c["key"], c["after"]) for c in changes)
        elif changes:
            tool.run(pairs)
            settings = ov.settings_of(tool.document())
    except ov.ToolError as e:
        module.fail_json(msg=e.msg, rc=e.rc, stderr=e.stderr, changes=changes)
    result = dict(changed=bool(changes), changes=changes, settings=settings)
    if module._diff:
        result["diff"] = diff_of(changes)
    module.exit_json(**result)


if __name__ == "__main__":
    main()
