# Copyright: ovprintconf developers
# Apache License 2.0 (see https://www.apache.org/licenses/LICENSE-2.0)
"""Both modules' main(): arguments in, result out, with the tool faked at the
process boundary by a small program that answers as each case says and
notes every command line it was given."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import platform
import stat
import sys

import pytest

from ansible.module_utils import basic
from ansible.module_utils.common.text.converters import to_bytes
from ansible_collections.ovprintconf.printer.plugins.modules import settings, settings_info

FAKE_TOOL = """#!%s
import json, os, sys
case = json.load(open(os.environ["OV_FAKE_CASE"]))
with open(case["log"], "a") as log:
    log.write(json.dumps(sys.argv[1:]) + "\\n")
for answer in case["answers"]:
    if answer["when"] in sys.argv[1:]:
        sys.stdout.write(answer.get("out", ""))
        sys.stderr.write(answer.get("err", ""))
        sys.exit(answer.get("rc", 0))
sys.exit(99)
"""

DOCUMENT = {"printer": "tk201", "version": "1.1.0", "model": "tk201", "settings_file": "/x/rc",
            "options": [{"option": "-md", "key": "Media", "kind": "selection", "value": "Plain",
                         "choices": [{"value": "Plain"}, {"value": "Inkjet"}]},
                        {"option": "-ce", "key": "ColorEnhance", "kind": "selection", "value": "OFF",
                         "choices": [{"value": "OFF"}, {"value": "ON"}]}],
            "hidden_options": [{"option": "-feed", "key": "PaperSource"}],
            "command_words": ["-rcfile", "--show", "--reset", "--dry-run", "--report", "--hints"]}
REPORT = {"settings_file": "/x/rc", "dry_run": False, "changed": True,
          "changes": [{"option": "-md", "key": "Media", "before": "Plain", "after": "Inkjet"}],
          "before": "[tk201]\nMedia=Plain\n", "after": "[tk201]\nMedia=Inkjet\n"}


class Faked(object):
    """The fake tool of one case, and what it was asked."""

    def __init__(self, tmp_path, monkeypatch, answers):
        self.tool = str(tmp_path / "ovprintconf_tk201")
        with open(self.tool, "w") as f:
            f.write(FAKE_TOOL % sys.executable)
        os.chmod(self.tool, stat.S_IRWXU)
        self.log = str(tmp_path / "calls")
        case = str(tmp_path / "case.json")
        with open(case, "w") as f:
            json.dump({"log": self.log, "answers": answers}, f)
        monkeypatch.setenv("OV_FAKE_CASE", case)

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [json.loads(line) for line in f]


def run_main(module, args, capsys):
    """main() with args; the result it printed."""
    payload = to_bytes(json.dumps({"ANSIBLE_MODULE_ARGS": dict(args, _ansible_remote_tmp="/tmp",
                                                               _ansible_keep_remote_files=False)}))
    try:
        from ansible.module_utils.testing import patch_module_args  # ansible-core 2.19 and later
        context = patch_module_args(json.loads(payload)["ANSIBLE_MODULE_ARGS"])
    except ImportError:
        context = None
        basic._ANSIBLE_ARGS = payload
    with pytest.raises(SystemExit):
        if context is None:
            module.main()
        else:
            with context:
                module.main()
    return json.loads(capsys.readouterr().out)


def answers(document=None, report=None, report_rc=0, report_err=""):
    return [{"when": "--json", "out": json.dumps(DOCUMENT if document is None else document)},
            {"when": "--report", "out": json.dumps(report or REPORT) if report_rc == 0 else "",
             "rc": report_rc, "err": report_err}]


def test_a_change_returns_what_the_tool_reported(tmp_path, monkeypatch, capsys):
    fake = Faked(tmp_path, monkeypatch, answers())
    result = run_main(settings, {"model": "tk201", "executable": fake.tool,
                                 "settings": {"Media": "Inkjet", "ColorEnhance": True}}, capsys)
    assert result["changed"] is True
    assert result["path"] == "/x/rc"
    assert result["changes"] == REPORT["changes"]
    assert ["--hints", "--report", "-md", "Inkjet", "-ce", "ON"] in fake.calls()


@pytest.mark.parametrize("version, has", [(None, "one that names no version (older than 1.1.0)"),
                                          ("1.0.0", "1.0.0"), ("1.1.0~dev", "1.1.0~dev"),
                                          ("banana", "one that names no version")])
def test_an_older_tool_is_refused_before_anything_runs(tmp_path, monkeypatch, capsys, version, has):
    document = dict(DOCUMENT)
    document.pop("version")
    if version is not None:
        document["version"] = version
    fake = Faked(tmp_path, monkeypatch, answers(document))
    for module, args in ((settings, {"settings": {"Media": "Inkjet"}}), (settings_info, {})):
        result = run_main(module, dict(args, model="tk201", executable=fake.tool), capsys)
        assert result["failed"] is True
        assert result["msg"].startswith("ovprintconf 1.1.0 or later is needed; %s has %s" % (platform.node(), has))
        assert "rc" not in result
    assert all("--report" not in call for call in fake.calls())


@pytest.mark.parametrize("name, line", [("-rcfile", "-rcfile is not a setting; give the file as rcfile"),
                                        ("--reset", "--reset is not a setting"),
                                        ("--bogus", "--bogus is not a setting")])
def test_command_words_never_reach_the_tool_as_settings(tmp_path, monkeypatch, capsys, name, line):
    fake = Faked(tmp_path, monkeypatch, answers())
    result = run_main(settings, {"model": "tk201", "executable": fake.tool,
                                 "settings": {name: "Media", "Media": "Inkjet"}}, capsys)
    assert result["failed"] is True
    assert result["msg"].startswith(line)
    assert result["changed"] is False
    assert all("--report" not in call for call in fake.calls())


def test_a_report_lost_after_the_save_is_a_change(tmp_path, monkeypatch, capsys):
    err = "Error: /x/rc :changed, but the report could not be written !!\n"
    fake = Faked(tmp_path, monkeypatch, answers(report_rc=14, report_err=err))
    result = run_main(settings, {"model": "tk201", "executable": fake.tool, "settings": {"Media": "Inkjet"}}, capsys)
    assert result["failed"] is True
    assert result["changed"] is True
    assert result["rc"] == 14
    assert result["msg"].startswith("the change was made, its report was lost: " + err.strip())


def test_a_document_without_what_the_modules_read_is_a_clear_failure(tmp_path, monkeypatch, capsys):
    fake = Faked(tmp_path, monkeypatch, answers({"version": "1.1.0"}))
    for module, args in ((settings, {"settings": {"Media": "Inkjet"}}), (settings_info, {})):
        result = run_main(module, dict(args, model="tk201", executable=fake.tool), capsys)
        assert result["failed"] is True
        assert result["msg"] == "%s printed a --json document without settings_file, options, hidden_options, " \
                                "command_words" % fake.tool


def test_settings_info_returns_the_document(tmp_path, monkeypatch, capsys):
    fake = Faked(tmp_path, monkeypatch, answers())
    result = run_main(settings_info, {"model": "tk201", "executable": fake.tool}, capsys)
    assert result["changed"] is False
    assert result["document"]["settings_file"] == "/x/rc"
    assert result["settings"] == {"Media": "Plain", "ColorEnhance": "OFF"}
    assert result["not_permitted"] == {}


def test_settings_info_names_the_values_the_model_would_refuse(tmp_path, monkeypatch, capsys):
    document = dict(DOCUMENT, options=[
        dict(DOCUMENT["options"][0], value_permitted=False),
        dict(DOCUMENT["options"][1], value_permitted=True),
        {"option": "-brit", "key": "Brightness", "kind": "number", "value": 80, "min": -50, "max": 50,
         "value_permitted": False}])
    fake = Faked(tmp_path, monkeypatch, answers(document))
    result = run_main(settings_info, {"model": "tk201", "executable": fake.tool}, capsys)
    assert result["not_permitted"] == {"Media": "Plain", "Brightness": 80}
    assert result["settings"]["Brightness"] == 80


def test_a_model_ending_in_a_newline_is_refused(tmp_path, monkeypatch, capsys):
    fake = Faked(tmp_path, monkeypatch, answers())
    result = run_main(settings_info, {"model": "tk201\n", "executable": fake.tool}, capsys)
    assert result["failed"] is True
    assert "is not a model name" in result["msg"]
    assert fake.calls() == []


@pytest.mark.parametrize("backup", [False, True])
def test_a_change_runs_the_tool_twice(tmp_path, monkeypatch, capsys, backup):
    """The --json that gives the version and the file, and the one --report
    that makes the change: backup, diff, changes and settings come from them."""
    rcfile = tmp_path / "rc"
    rcfile.write_text(u"[tk201]\nMedia=Plain\n")
    document = dict(DOCUMENT, settings_file=str(rcfile))
    fake = Faked(tmp_path, monkeypatch, answers(document, dict(REPORT, settings_file=str(rcfile))))
    result = run_main(settings, {"model": "tk201", "executable": fake.tool, "backup": backup, "_ansible_diff": True,
                                 "settings": {"Media": "Inkjet"}}, capsys)
    assert result["changed"] is True
    assert [call[1] for call in fake.calls()] == ["--json", "--report"]
    assert result["settings"] == {"Media": "Inkjet", "ColorEnhance": "OFF"}
    assert result["diff"]["after"] == REPORT["after"]
    if backup:
        with open(result["backup_file"]) as f:
            assert f.read() == "[tk201]\nMedia=Plain\n"
    else:
        assert "backup_file" not in result


def test_a_backup_of_no_change_is_dropped(tmp_path, monkeypatch, capsys):
    rcfile = tmp_path / "rc"
    rcfile.write_text(u"[tk201]\nMedia=Inkjet\n")
    unchanged = dict(REPORT, settings_file=str(rcfile), changed=False, changes=[])
    fake = Faked(tmp_path, monkeypatch, answers(dict(DOCUMENT, settings_file=str(rcfile)), unchanged))
    result = run_main(settings, {"model": "tk201", "executable": fake.tool, "backup": True,
                                 "settings": {"Media": "Inkjet"}}, capsys)
    assert result["changed"] is False
    assert "backup_file" not in result
    assert sorted(os.listdir(str(tmp_path))) == sorted(["calls", "case.json", "ovprintconf_tk201", "rc"])
    assert len(fake.calls()) == 2
