# Copyright: ovprintconf developers
# Apache License 2.0 (see https://www.apache.org/licenses/LICENSE-2.0)
"""The module utilities: values as YAML gives them, the tool's advice, where
the tool is found, and the plan of changes."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os
import stat

import pytest

from ansible_collections.ovprintconf.printer.plugins.module_utils import ovprintconf as ov
from ansible_collections.ovprintconf.printer.plugins.modules import settings as settings_module

ON_OFF = {"option": "-ce", "key": "ColorEnhance", "kind": "selection", "value": "OFF",
          "choices": [{"value": "OFF"}, {"value": "ON"}]}
MEDIA = {"option": "-md", "key": "Media", "kind": "selection", "value": "Plain",
         "choices": [{"value": "Plain"}, {"value": "Inkjet"}, {"value": "ON"}]}
BRIGHTNESS = {"option": "-brit", "key": "Brightness", "kind": "number", "value": 0, "min": -20, "max": 20}


@pytest.mark.parametrize("option, value, text", [
    (ON_OFF, True, "ON"),
    (ON_OFF, False, "OFF"),
    (ON_OFF, "ON", "ON"),
    (MEDIA, "Inkjet", "Inkjet"),
    (BRIGHTNESS, 5, "5"),
    (BRIGHTNESS, -3, "-3"),
    (BRIGHTNESS, "7", "7"),
])
def test_values_the_tool_takes(option, value, text):
    assert ov.value_text(option["key"], option, value) == text


@pytest.mark.parametrize("option, value, words", [
    (MEDIA, True, ["Media", "boolean", "quote"]),  # ON among others is no ON/OFF setting
    (BRIGHTNESS, 5.0, ["Brightness", "decimal number"]),
    (BRIGHTNESS, [5], ["Brightness", "a list"]),
    (MEDIA, {"a": 1}, ["Media", "a mapping"]),
    (MEDIA, None, ["Media", "null"]),
])
def test_values_refused_with_the_key_and_the_type(option, value, words):
    with pytest.raises(ov.BadValue) as raised:
        ov.value_text(option["key"], option, value)
    for word in words:
        assert word in str(raised.value)


def test_the_tool_line_comes_first_then_its_advice():
    err = ("waiting for another run to finish with /x...\n"
           "Error: -md Folio :invalid option !!\n"
           "hint: -md takes Plain Inkjet\n"
           "hint: Folio is a choice of -pt\n")
    line, advice = ov.split_stderr(err)
    assert line == "Error: -md Folio :invalid option !!"
    assert advice == ["-md takes Plain Inkjet", "Folio is a choice of -pt"]
    error = ov.ToolError(line, 2, err, advice)
    assert error.msg == "Error: -md Folio :invalid option !!\n-md takes Plain Inkjet\nFolio is a choice of -pt"


def make_program(directory, name):
    path = os.path.join(str(directory), name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n")
    os.chmod(path, stat.S_IRWXU)
    return path


def test_found_where_it_is_installed_when_the_path_lacks_it(tmp_path):
    installed = tmp_path / "usr-local-bin"
    elsewhere = tmp_path / "elsewhere"
    installed.mkdir()
    elsewhere.mkdir()
    tool = make_program(installed, "ovprintconf")
    # The PATH lacks it: found in the install directory, under the tool's name.
    assert ov.find_tool("ovprintconf_tk201", str(elsewhere), (str(installed),)) == tool
    # The model's own command wins over the tool, and the PATH over the install directories.
    model = make_program(installed, "ovprintconf_tk201")
    assert ov.find_tool("ovprintconf_tk201", str(elsewhere), (str(installed),)) == model
    first = make_program(elsewhere, "ovprintconf_tk201")
    assert ov.find_tool("ovprintconf_tk201", str(elsewhere), (str(installed),)) == first
    assert ov.find_tool("ovprintconf_tk201", str(tmp_path), (str(tmp_path / "none"),)) is None


def test_not_found_says_where_it_looked(tmp_path, monkeypatch):
    monkeypatch.setenv("PATH", str(tmp_path))
    monkeypatch.setattr(ov, "INSTALL_DIRS", (str(tmp_path / "usr-bin"),))
    with pytest.raises(ov.ToolError) as raised:
        ov.Tool("tk201")
    assert raised.value.rc == 127
    assert raised.value.line == "neither ovprintconf_tk201 nor ovprintconf was found on this host"
    assert str(tmp_path / "usr-bin") in raised.value.msg


def test_plan_holds_only_what_differs_in_table_order():
    document = {"options": [MEDIA, ON_OFF, BRIGHTNESS]}
    wanted = {"Brightness": (BRIGHTNESS, "0"), "ColorEnhance": (ON_OFF, "ON"), "Media": (MEDIA, "Inkjet")}
    assert settings_module.plan(wanted, document) == [
        {"key": "Media", "option": "-md", "before": "Plain", "after": "Inkjet"},
        {"key": "ColorEnhance", "option": "-ce", "before": "OFF", "after": "ON"},
    ]
    # Text the tool must judge (not a number) is passed on as it is.
    assert settings_module.plan({"Brightness": (BRIGHTNESS, "5.5")}, document) == [
        {"key": "Brightness", "option": "-brit", "before": 0, "after": "5.5"}]


def test_diff_names_the_file():
    changes = [{"key": "Media", "option": "-md", "before": "Plain", "after": "Inkjet"}]
    assert settings_module.diff_of(changes, "/srv/rc") == {
        "before": "Media=Plain\n", "after": "Media=Inkjet\n", "before_header": "/srv/rc", "after_header": "/srv/rc"}
