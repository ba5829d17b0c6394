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

    # What the settings module does with the settings file's attributes: the
    # tool writes the file (in one step, keeping its owner, group, bits and
    # ACL); these change them afterwards, as ansible.builtin.file would.
    FILE_ATTRIBUTES = r"""
options:
  mode:
    description:
      - The permission bits the settings file should have, as for
        M(ansible.builtin.file), for example C("0644") (quote it) or
        C(u=rw,g=r,o=r). Set after the tool has written the file.
      - Left out, the file keeps the bits it had; the tool never changes them.
    type: raw
  owner:
    description:
      - The user that should own the settings file, set after the tool has
        written it. Left out, the file keeps its owner where the tool may
        keep it.
    type: str
  group:
    description:
      - The group that should own the settings file, set after the tool has
        written it.
    type: str
  seuser:
    description: The user part of the settings file's SELinux context, set after the change.
    type: str
  serole:
    description: The role part of the settings file's SELinux context, set after the change.
    type: str
  setype:
    description: The type part of the settings file's SELinux context, set after the change.
    type: str
  selevel:
    description: The level part of the settings file's SELinux context, set after the change.
    type: str
  attributes:
    description: The file attributes the settings file should have (as C(chattr) sets them), set after the change.
    type: str
    aliases: [attr]
  unsafe_writes:
    description:
      - Has no effect. The tool always replaces the settings file in one
        step, so there is no unsafe way to fall back to.
    type: bool
    default: false
"""
