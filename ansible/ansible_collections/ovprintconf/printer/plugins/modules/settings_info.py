#!/usr/bin/python
# Copyright: ovprintconf developers
# Apache License 2.0 (see https://www.apache.org/licenses/LICENSE-2.0)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: settings_info
short_description: Current print settings of one printer model
version_added: "1.0.0"
description:
  - Returns the C(--json) document of C(ovprintconf_<model>) on the managed
    host, for audits and reports. Reads only, takes no lock, never changes
    anything.
extends_documentation_fragment:
  - ovprintconf.printer.tool
attributes:
  check_mode:
    support: full
    description: Runs the same in check mode; it changes nothing either way.
  diff_mode:
    support: none
    description: Nothing changes, so there is no diff.
  platform:
    support: full
    platforms: posix
    description: Linux hosts with ovprintconf and the printer driver installed.
notes:
  - Finds the tool on the managed host's C(PATH), and else in C(/usr/bin) and
    C(/usr/local/bin), where the package and C(make install) put it.
seealso:
  - module: ovprintconf.printer.settings
author:
  - ovprintconf developers (@ovprintconf)
"""

EXAMPLES = r"""
- name: Read the tk201's settings
  ovprintconf.printer.settings_info:
    model: tk201
  register: tk201

- name: Report the media of every host
  ansible.builtin.debug:
    msg: "{{ tk201.settings.Media }}"
"""

RETURN = r"""
changed:
  description: Always false; the module only reads.
  returned: always
  type: bool
msg:
  description: The tool's message and its advice, one line each, when it failed.
  returned: failure
  type: str
document:
  description:
    - The tool's C(--json) document as it printed it, with C(printer), C(model),
      C(capability_file), C(settings_file), C(options), one object per
      option with C(option), C(key), C(kind), C(value), C(default), and
      C(choices) or C(min) and C(max), and C(hidden_options), the options the
      model hides.
  returned: success
  type: dict
settings:
  description: Every setting key with its current value.
  returned: success
  type: dict
  sample: {"Media": "Inkjet", "Brightness": 0}
not_permitted:
  description:
    - Every setting key whose current value the model would refuse, with that
      value, as the tool's C(--show) marks it C((not permitted)) and its
      C(--json) says C(value_permitted) false of it; a choice the capability
      file does not permit, or a number outside its range, that another
      program wrote. Empty when the model would take every value.
  returned: success
  type: dict
  sample: {"Brightness": 80}
  version_added: "1.2.0"
rc:
  description: The tool's exit status when it failed.
  returned: when the tool ran and failed
  type: int
stderr:
  description: The tool's standard error when it failed.
  returned: when the tool ran and failed
  type: str
advice:
  description: What the tool advises after its message, one line each (for a model that is not installed, the models that are).
  returned: failure
  type: list
  elements: str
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


def main():
    module = AnsibleModule(argument_spec=dict(ov.COMMON_OPTIONS), supports_check_mode=True)
    try:
        document = ov.Tool(module, module.params["model"], module.params["rcfile"],
                           module.params["executable"]).document()
    except ov.ToolError as e:
        module.fail_json(msg=e.msg, **e.result())
    module.exit_json(changed=False, document=document, settings=ov.settings_of(document),
                     not_permitted=ov.not_permitted_of(document))


if __name__ == "__main__":
    main()
