# Copyright: ovprintconf developers
# Apache License 2.0 (see https://www.apache.org/licenses/LICENSE-2.0)

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):
    # The options every module of this collection has: which tool, which file.
    DOCUMENTATION = r"""
options:
  model:
    description:
      - The printer model, as in C(ovprintconf_<model>), for example C(tk201).
    type: str
    required: true
  rcfile:
    description:
      - The settings file to use instead of the model's own (the tool's
        C(-rcfile)).
    type: path
  executable:
    description:
      - The tool to run. By default C(ovprintconf_<model>), or else
        C(ovprintconf) run under that name, found on the managed host's
        C(PATH) or in C(/usr/bin) or C(/usr/local/bin).
    type: path
"""
