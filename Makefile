# Convenience wrapper around CMake.
#   make demo      the tool's main job on a fresh copy of the sample driver tree
#   make ansible-demo  the example playbook on this machine, against a fresh copy of it
#   make test      build everything and run every test
#   make po        po/ovprintconf.pot from the marked sources, and each po/LANG.po merged with it
#   make install   install, then make the model commands (PREFIX, DESTDIR; MODELS= names them)
#   make dist      the release tarball build-dist/ovprintconf-VERSION.tar.gz, built and tested on its own
#   make package   the Debian package with dpkg-buildpackage from that tarball, checked by lintian
#   make check     tests under ASan+UBSan+LSan, no warning from g++ or clang, clang-tidy, cppcheck, clang-format, shellcheck
#   make format    clang-format the sources in place
#   make fuzz      every libFuzzer target for FUZZ_SECONDS each (clang)
#   make bench     measure against /bin/true and git; BENCH_WRITE=1 also writes bench/results.md
# Every target configures its tree afresh (cheap), so a failed configure
# never leaves a tree the next run cannot recover from.
BUILD ?= build
CMAKE ?= cmake
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
# Models to make an ovprintconf_<model> command for at install; empty: those
# with a capability file under the driver root when make install runs.
MODELS ?=
# The project's own code: analysed, and held to the tidy and format rules.
SOURCE_DIRS := src_header tool trace
SOURCE_REGEX := ($(subst $(eval) ,|,$(SOURCE_DIRS)))
FORMATTED := $(wildcard $(addsuffix /*.[ch]*,$(SOURCE_DIRS)) tests/*.c tests/*.cpp tests/support/*.[ch]* tests/crash/*.[ch]* \
                        fuzz/*.[ch]* bench/*.cpp)

.PHONY: all configure build test po demo ansible-demo install dist package package-lint bench-in check sanitize warnings-clang tidy cppcheck format format-check shellcheck fuzz bench clean

all: build

PREREQS := scripts/prereqs.sh

configure:
	@$(PREREQS) build
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)

build: configure
	$(CMAKE) --build $(BUILD) -j $(JOBS)

# CTest shows a skipped test's reason only with -V: the skipped are listed
# after the summary with theirs.
test:
	@$(PREREQS) test
	@$(MAKE) --no-print-directory build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --output-junit "$(abspath $(BUILD))/ctest-junit.xml"; \
		status=$$?; python3 scripts/skip_reasons.py "$(abspath $(BUILD))/ctest-junit.xml"; exit $$status

# After marking or changing a text for people: the template afresh and each
# catalogue merged with it; the catalogue test then names each text to
# translate (untranslated or fuzzy) until it is.
po: configure
	$(CMAKE) --build $(BUILD) --target po-update
	ctest --test-dir $(BUILD) -R '^catalogues$$' --output-on-failure || true

# Its own tree without the tests: the demo needs only cmake, make and g++.
# Its driver root is the demo's, so the man page it fills in names that.
# What the next steps after it need (man-db, bash-completion) root installs
# here; a user without them is told the line and still gets the demo.
DEMO_CONFIGURE = $(CMAKE) -S . -B $(BUILD)-demo -DOVPRINTCONF_TESTS=OFF \
	-DOVPRINTCONF_DRIVER_ROOT="$(abspath $(BUILD)-demo)/demo/opt/orvane"
demo:
	@$(PREREQS) build
	@$(PREREQS) demo || echo "make demo: going on without them; the man page and tab completion after it need them" >&2
	@$(DEMO_CONFIGURE) >$(BUILD)-demo.log 2>&1 || \
		{ cat $(BUILD)-demo.log; exit 1; }
	@$(CMAKE) --build $(BUILD)-demo --target ovprintconf_demo -j $(JOBS) >>$(BUILD)-demo.log 2>&1 || \
		{ cat $(BUILD)-demo.log; exit 1; }
	@bash examples/demo.sh "$(abspath $(BUILD)-demo)/ovprintconf_demo" "$(CURDIR)/examples/opt/orvane" \
		"$(abspath $(BUILD)-demo)/demo" "$(abspath $(BUILD)-demo)/locale"

# The example playbook against this machine alone, with the demo's tool.
ansible-demo:
	@$(PREREQS) build ansible
	@$(DEMO_CONFIGURE) >$(BUILD)-demo.log 2>&1 || \
		{ cat $(BUILD)-demo.log; exit 1; }
	@$(CMAKE) --build $(BUILD)-demo --target ovprintconf_demo -j $(JOBS) >>$(BUILD)-demo.log 2>&1 || \
		{ cat $(BUILD)-demo.log; exit 1; }
	@bash examples/ansible/try-locally.sh "$(abspath $(BUILD)-demo)/ovprintconf_demo" "$(CURDIR)/examples/opt/orvane" \
		"$(abspath $(BUILD)-demo)/demo"

# Its own optimised tree without the tests (no GoogleTest needed), installed
# stripped as a packager would; CMAKE_ARGS passes further -D settings.
INSTALL_BUILD ?= $(BUILD)-install
CMAKE_ARGS ?=
install:
	@$(PREREQS) build
	$(CMAKE) -S . -B $(INSTALL_BUILD) -DCMAKE_BUILD_TYPE=Release -DOVPRINTCONF_TESTS=OFF \
		-DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_ARGS)
	$(CMAKE) --build $(INSTALL_BUILD) -j $(JOBS)
	$(CMAKE) --install $(INSTALL_BUILD) --prefix $(PREFIX) --strip
	"$(DESTDIR)$(PREFIX)/sbin/update-ovprintconf-models" --prefix "$(PREFIX)" --destdir "$(DESTDIR)" \
		$(if $(strip $(MODELS)),--models "$(MODELS)")

# A Standards-Version newer than the installed lintian knows (Debian 12's
# knows 4.6.2) is no fault of the package: that one tag is let pass there.
# Root builds in a chroot or on CI: lintian is told that it is meant.
# Read when the gate runs: a release tarball has no debian/.
STANDARDS = $(shell sed -n 's/^Standards-Version: //p' debian/control 2>/dev/null)
LINTIAN_KNOWS = $(shell grep -qsF '"$(STANDARDS)' /usr/share/lintian/data/debian-policy/releases.json && echo yes)
# A development version (the ~dev mark) is built UNRELEASED, which is all
# that lintian's unreleased-changes says: that tag is let pass for it alone,
# so that a release left UNRELEASED fails.
DEV_CHANGES = $(shell grep -qsx 'Distribution: UNRELEASED' $(PACKAGE_DIR)/*.changes && \
	grep -qs '^Version: .*~dev' $(PACKAGE_DIR)/*.changes && echo yes)
# Stripped: with nothing let pass it must be empty, not a space that $(if)
# takes for true (--suppress-tags would then swallow the .changes path).
LET_PASS = $(strip $(if $(LINTIAN_KNOWS),,newer-standards-version) $(if $(DEV_CHANGES),unreleased-changes))
comma := ,
dist:
	@$(PREREQS) package test
	JOBS=$(JOBS) scripts/make_dist.sh . $(BUILD)-dist

PACKAGE_DIR ?= $(BUILD)-deb
package:
	@$(PREREQS) package
	scripts/build_package.sh . $(PACKAGE_DIR)
	@$(MAKE) --no-print-directory package-lint PACKAGE_DIR=$(PACKAGE_DIR)

# lintian on the .changes of a package build (the source package and the
# binary one): make package's, or another's in PACKAGE_DIR. Every tag down to
# info and pedantic is shown and fails; debian/source/lintian-overrides and
# debian/string-piece.lintian-overrides say why each one let pass is.
# Exactly one .changes: a glob that matched nothing (or two) would leave
# lintian a word it takes for something else.
PACKAGE_CHANGES = $(wildcard $(PACKAGE_DIR)/*.changes)
package-lint:
	@test $(words $(PACKAGE_CHANGES)) = 1 || { echo "make package-lint: not one .changes in $(PACKAGE_DIR): $(PACKAGE_CHANGES)" >&2; exit 1; }
	@echo "make package: lintian -I --pedantic on $(PACKAGE_DIR)" >&2
	lintian -I --pedantic --fail-on error,warning,info,pedantic $(if $(filter 0,$(shell id -u)),--allow-root) \
		$(if $(strip $(LET_PASS)),--suppress-tags $(subst $(eval) ,$(comma),$(strip $(LET_PASS)))) $(PACKAGE_CHANGES)

check:
	@$(PREREQS) test check
	@$(MAKE) --no-print-directory sanitize warnings-clang tidy cppcheck format-check shellcheck

# Both compilers build everything, tests included, with warnings as errors:
# g++ in the sanitizer tree, clang in a tree of its own. The sanitizers watch
# the tool's own code: the integration tests (the install, the package and
# the Ansible collection, which build or drive trees of their own) are left
# to make test.
sanitize:
	$(CMAKE) -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DOVPRINTCONF_SANITIZE=ON -DOVPRINTCONF_WERROR=ON
	$(CMAKE) --build $(BUILD)-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --test-dir $(BUILD)-asan --output-on-failure -j $(JOBS) -LE integration

warnings-clang:
	CC=clang CXX=clang++ $(CMAKE) -S . -B $(BUILD)-clang -DOVPRINTCONF_WERROR=ON -DOVPRINTCONF_STATIC=OFF
	$(CMAKE) --build $(BUILD)-clang -j $(JOBS)
	@echo "clang: no warning"

tidy: build
	run-clang-tidy -quiet -p $(BUILD) -j $(JOBS) -header-filter='$(SOURCE_REGEX)/' \
		'$(CURDIR)/$(SOURCE_REGEX)/.*\.cpp$$' >$(BUILD)/clang-tidy.log 2>&1 || \
		{ grep -E 'warning:|error:' $(BUILD)/clang-tidy.log; exit 1; }
	@echo "clang-tidy: clean"

cppcheck:
	cppcheck --std=c++20 --language=c++ --enable=warning,style,performance,portability --inline-suppr \
		--suppressions-list=.cppcheck-suppressions --error-exitcode=1 --quiet -I . -I src_header \
		$(SOURCE_DIRS)
	@echo "cppcheck: clean"

format:
	clang-format -i $(FORMATTED)

format-check:
	clang-format --dry-run --Werror $(FORMATTED)
	@echo "clang-format: clean"

# Every shell script, the configured ones as they are installed: the root
# script as sh, the maintainer scripts as sh, the completion as bash.
SHELL_SCRIPTS := $(wildcard scripts/*.sh tests/*.sh tests/crash/*.sh bench/*.sh examples/*.sh) fuzz/run.sh
shellcheck: build
	shellcheck $(SHELL_SCRIPTS)
	shellcheck -s sh $(BUILD)/update-ovprintconf-models debian/ovprintconf.postinst debian/ovprintconf.prerm debian/tests/lifecycle \
		debian/ovprintconf.postrm
	shellcheck -s bash completion/ovprintconf.bash
	@echo "shellcheck: clean"

fuzz:
	@$(PREREQS) build fuzz
	CC=clang CXX=clang++ $(CMAKE) -S . -B $(BUILD)-fuzz -DOVPRINTCONF_FUZZ=ON \
		-DOVPRINTCONF_TESTS=OFF
	$(CMAKE) --build $(BUILD)-fuzz -j $(JOBS)
	fuzz/run.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

# The scratch driver tree both bench builds use: a directory of its own
# (mktemp -d), on a tmpfs where there is one, so that two runs (two clones,
# two users) never meet and no predictable path in a shared directory is
# written; removed when the bench ends. Its path is compiled into the tools,
# so each run configures both bench trees for it.
BENCH_TMP ?= $(if $(wildcard /dev/shm),/dev/shm,$(or $(TMPDIR),/tmp))
bench:
	@$(PREREQS) build bench
	@dir=$$(mktemp -d "$(BENCH_TMP)/ovprintconf-bench.XXXXXX") && trap 'rm -rf "$$dir"' EXIT && \
		chmod 755 "$$dir" && $(MAKE) --no-print-directory bench-in BENCH_WORK="$$dir/work"

# The binary the package ships, as debian/rules builds it: the distribution's
# flags (dpkg-buildflags, hardening=+all) and dynamic linking.
BENCH_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
bench-in:
	@test -n "$(BENCH_WORK)" || { echo "make bench-in needs BENCH_WORK; run make bench" >&2; exit 2; }
	$(CMAKE) -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DOVPRINTCONF_BENCH=ON -DOVPRINTCONF_TESTS=OFF \
		-DOVPRINTCONF_BENCH_WORK=$(BENCH_WORK)
	$(CMAKE) --build $(BUILD)-bench -j $(JOBS)
	$(CMAKE) -S . -B $(BUILD)-bench-packaged -DCMAKE_BUILD_TYPE=None -DOVPRINTCONF_TESTS=OFF -DOVPRINTCONF_STATIC=OFF \
		-DOVPRINTCONF_DRIVER_ROOT=$(BENCH_WORK)/opt/orvane \
		-DCMAKE_CXX_FLAGS="$$($(BENCH_FLAGS) CXXFLAGS) $$($(BENCH_FLAGS) CPPFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$($(BENCH_FLAGS) LDFLAGS)"
	$(CMAKE) --build $(BUILD)-bench-packaged --target ovprintconf -j $(JOBS)
	python3 bench/run_bench.py --config $(BUILD)-bench/bench/bench.json --packaged $(abspath $(BUILD)-bench-packaged)/ovprintconf \
		$(if $(BENCH_WRITE),--write bench/results.md)

clean:
	rm -rf $(BUILD) $(BUILD)-demo $(BUILD)-demo.log $(BUILD)-asan $(BUILD)-clang $(BUILD)-fuzz $(BUILD)-bench $(BUILD)-bench-packaged $(BUILD)-deb $(BUILD)-dist
