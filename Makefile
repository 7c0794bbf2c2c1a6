# The two commands a newcomer needs: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
QUILLMERE_ROOT ?= $(CURDIR)/$(BUILD_DIR)/root

.PHONY: all deps configure build test test-desktops run install package bench fuzz sanitize clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD_DIR)/CMakeCache.txt

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	bash scripts/test.sh $(BUILD_DIR) $(JOBS)

# The tests against the real GNOME Shell and KWin, run headless: installs
# them first (`make test` runs these tests only where they are installed).
test-desktops: build
	bash scripts/install-deps.sh --desktops
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen dbus-run-session -- ctest -R '^RealDesktop\.' --output-on-failure -j 2

install: build
	cmake --install $(BUILD_DIR) --prefix "$(QUILLMERE_ROOT)"

# $(BUILD_DIR)/quillmere_<version>_<arch>.deb
package: build
	cmake --build $(BUILD_DIR) --target package

run: build
	bash scripts/run.sh $(BUILD_DIR)

bench: build
	bash scripts/bench.sh $(BUILD_DIR)

fuzz: deps
	bash scripts/fuzz.sh

# Every program and test built with the address and undefined-behaviour
# sanitizers in build-sanitize/, then the whole suite run there (about 110
# minutes of test time: 23 minutes on 7 jobs; `make sanitize JOBS=3`).
sanitize: deps
	bash scripts/sanitize.sh $(JOBS)

clean:
	rm -rf $(BUILD_DIR)

# Every window, dialog and widget state rendered on a private X server with a
# plain window manager into $(BUILD_DIR)/screenshots/<name>.png.
.PHONY: screenshots
screenshots: build
	bash scripts/screenshots.sh $(BUILD_DIR)/tools/quillmere-screenshots $(BUILD_DIR)/screenshots
