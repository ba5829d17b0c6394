#!/usr/bin/env bash
# The collection's sanity checks on a machine without a network, from the
# collection alone: ansible-test's own tests that need nothing but
# ansible-core, as `ansible-test sanity --local` runs them; then the eight
# that ansible-test runs only in a virtual environment it downloads
# (ansible-doc, changelog, import, pep8, pylint, runtime-metadata,
# validate-modules, yamllint), here with Debian's packages and ansible-test's
# own configuration, and the ignore file applied as ansible-test applies it.
# Not run: import (its tool comes only by a download); the changelog's own
# checks stand in for antsibull-changelog. Debian's packages: ansible-core,
# pylint, pycodestyle, yamllint, python3-voluptuous, shellcheck.
# Runs on a clone's collection and on an installed copy alike.
# usage: tests/offline-sanity.sh [COLLECTION_DIR]   (default: the collection holding this script)
set -euo pipefail
coll=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$coll"
mkdir -p tests/output
python=/usr/bin/python3  # Debian's, which has ansible and the tools' modules
pyver=$($python -c 'import sys; print("%d.%d" % sys.version_info[:2])')
test_root=$($python -c 'import ansible_test, os; print(os.path.dirname(ansible_test.__file__))')
sanity=$test_root/_util/controller/sanity
collections_root=$(cd ../../.. && pwd)
# The ignore file of this ansible-core, as ansible-test picks it.
core=$($python -c 'import ansible; print(".".join(ansible.__version__.split(".")[:2]))')
ignore=tests/sanity/ignore-$core.txt
[[ -f $ignore ]] || { echo "FAIL: no $ignore for ansible-core $core" >&2; exit 1; }
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

offline=(action-plugin-docs compile empty-init future-import-boilerplate ignores line-endings
  metaclass-boilerplate no-assert no-basestring no-dict-iteritems no-dict-iterkeys no-dict-itervalues
  no-get-exception no-illegal-filenames no-main-display no-smart-quotes no-unicode-literals pslint
  replace-urlopen shebang shellcheck symlinks use-argspec-type-path use-compat-six)
# Those this ansible-test has (newer ones dropped some).
available=$(ansible-test sanity --list-tests 2>/dev/null)
ran=0
for test in "${offline[@]}"; do
  grep -qx -- "$test" <<<"$available" || continue
  ran=$((ran + 1))
  ansible-test sanity --test "$test" --python "$pyver" --color no >"$coll/tests/output/$test.log" 2>&1 ||
    { cat "$coll/tests/output/$test.log"; fail "ansible-test sanity --test $test"; }
done

mapfile -t modules < <(find plugins/modules -name '*.py' | sort)
mapfile -t python_files < <(find plugins tests -name '*.py' | sort)
# A clone has galaxy.yml; an installed copy has MANIFEST.json in its place.
if [[ -f galaxy.yml ]]; then
  version=$(sed -n 's/^version: *//p' galaxy.yml)
elif [[ -f MANIFEST.json ]]; then
  version=$($python -c 'import json, sys; print(json.load(open(sys.argv[1]))["collection_info"]["version"])' MANIFEST.json)
else
  version=''
fi
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "FAIL: no version in galaxy.yml or MANIFEST.json" >&2; exit 1; }

# validate-modules, less what the ignore file allows. Newer ansible-tests
# need antsibull-docs-parser for it, which Debian does not package.
skipped=()
if ! (cd "$sanity/validate-modules" && $python -c 'import validate_modules.main') 2>/dev/null; then
  skipped+=("validate-modules (its modules cannot be imported here)")
else
ANSIBLE_COLLECTIONS_PATH=$collections_root $python "$sanity/validate-modules/validate.py" --format json --arg-spec \
  --collection ansible_collections/ovprintconf/printer --collection-version "$version" "${modules[@]}" \
  >tests/output/validate-modules.json || true
$python - "$ignore" tests/output/validate-modules.json <<'EOF' || fail validate-modules
import json, sys
allowed = set()
for line in open(sys.argv[1]):
    path, rule = line.split()
    test, _, code = rule.partition(":")
    if test == "validate-modules":
        allowed.add((path, code))
errors = [(path, e["code"], e["msg"]) for path, found in json.load(open(sys.argv[2])).items()
          for e in found["errors"] if (path, e["code"]) not in allowed]
for error in errors:
    print("%s: %s: %s" % error)
sys.exit(1 if errors else 0)
EOF
fi

# pylint with ansible-test's configuration and plugins; the checker of
# deprecations where this ansible-test has the one that takes the
# collection's name on the command line.
plugins=(string_format unwanted pylint.extensions.mccabe)
collection_args=()
if [[ -f $sanity/pylint/plugins/deprecated.py ]]; then
  plugins+=(deprecated)
  collection_args=(--collection-name ovprintconf.printer --collection-version "$version")
fi
ANSIBLE_TEST_MODULES_PATH=$($python -c 'import ansible.modules, os; print(os.path.dirname(ansible.modules.__file__))') \
ANSIBLE_TEST_MODULE_UTILS_PATH=$($python -c 'import ansible.module_utils, os; print(os.path.dirname(ansible.module_utils.__file__))') \
PYTHONPATH=$sanity/pylint/plugins:$collections_root \
  $python -m pylint --jobs 0 --reports n --max-line-length 160 --max-complexity 20 \
  --rcfile "$sanity/pylint/config/collection.cfg" \
  --load-plugins "$(IFS=,; echo "${plugins[*]}")" "${collection_args[@]}" "${python_files[@]}" || fail pylint

# pycodestyle as ansible-test's pep8 test runs it.
mapfile -t pep8_ignore <"$sanity/pep8/current-ignore.txt"
pycodestyle --max-line-length 160 --config /dev/null --ignore "$(IFS=,; echo "${pep8_ignore[*]}")" \
  "${python_files[@]}" || fail pep8

# yamllint, the YAML of the documentation included, with ansible-test's rules.
find . -path ./tests/output -prune -o \( -name '*.yml' -o -name '*.yaml' \) -print | sed 's|^\./||' |
  cat - <(printf '%s\n' "${modules[@]}") | $python "$sanity/yamllint/yamllinter.py" >tests/output/yamllint.json
$python -c 'import json, sys; m = json.load(open(sys.argv[1]))["messages"]; [print(x) for x in m]; sys.exit(bool(m))' \
  tests/output/yamllint.json || fail yamllint

# The changelog: its data parses, and it and CHANGELOG.rst know this version.
$python - "$version" <<'EOF' || fail changelog
import sys, yaml
version = sys.argv[1]
releases = yaml.safe_load(open("changelogs/changelog.yaml"))["releases"]
rst = open("CHANGELOG.rst").read()
missing = [what for what, ok in (("changelogs/changelog.yaml", version in releases),
                                 ("CHANGELOG.rst", "\nv%s\n" % version in rst)) if not ok]
for what in missing:
    print("%s has no release %s" % (what, version))
sys.exit(1 if missing else 0)
EOF

# runtime-metadata.
out=$(cd "$coll" && $python "$sanity/code-smell/runtime-metadata.py" meta/runtime.yml)
[[ -z $out ]] || { echo "$out"; fail runtime-metadata; }

# ansible-doc renders every module without an error or a warning.
for module in "${modules[@]}"; do
  name=$(basename "$module" .py)
  out=$(ANSIBLE_COLLECTIONS_PATH=$collections_root ansible-doc -t module "ovprintconf.printer.$name" 2>&1 >/dev/null)
  [[ -z $out ]] || { echo "$out"; fail "ansible-doc $name"; }
done

for what in "${skipped[@]}"; do echo "skipped: $what"; done
((failed == 0)) && echo "sanity: $ran ansible-test tests, validate-modules, pylint, pep8, yamllint," \
  "changelog data, runtime-metadata and ansible-doc pass; import and changelog need a download"
exit "$failed"
