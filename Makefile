# Convenience wrapper around CMake.
#   make demo      the tool's main job on a fresh copy of the sample driver tree
#   make test      build everything and run every test
#   make install   install (honours PREFIX and DESTDIR)
#   make package   build a Debian package
BUILD ?= build
CMAKE ?= cmake
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build test demo install package clean

all: build

$(BUILD)/CMakeCache.txt:
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX)

build: $(BUILD)/CMakeCache.txt
	$(CMAKE) --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: $(BUILD)/CMakeCache.txt
	@$(CMAKE) --build $(BUILD) --target ovprintconf_demo -j $(JOBS) >/dev/null
	@bash examples/demo.sh "$(abspath $(BUILD))/ovprintconf_demo" "$(CURDIR)/examples/opt/orvane" "$(abspath $(BUILD))/demo"

install: build
	$(CMAKE) --install $(BUILD) --prefix $(PREFIX)

package: build
	cd $(BUILD) && cpack

clean:
	rm -rf $(BUILD)
