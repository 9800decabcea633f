# The two commands: `make run` builds only the game and its sample data (the
# program, the data builder and the archive) and starts it; `make test` builds
# everything (test programs and benchmarks too) and runs every test. Both
# install the Debian packages they need when missing (run as root on a fresh
# machine).

BUILD   ?= build
JOBS    ?= $(shell nproc)
FUZZDIR ?= build-fuzz
FUZZ_SECONDS ?= 60

# Everything the build, the tests and the sample-data builder need; the
# desktop tests (`ctest -L desktop`) run the game under the openbox window
# manager with a private PulseAudio server and record what it plays.
PACKAGES = cmake make g++ pkg-config \
           libgtest-dev libgmock-dev libbenchmark-dev \
           libpng-dev zlib1g-dev libjpeg62-turbo-dev \
           libsdl2-dev libvorbis-dev libogg-dev libopenmpt-dev libfreetype-dev fonts-dejavu-core \
           librsvg2-dev libcairo2-dev \
           libpixman-1-dev xvfb xauth x11-apps xdotool \
           openbox pulseaudio pulseaudio-utils x11-utils

# What `make fuzz` needs beyond them.
FUZZ_PACKAGES = clang libclang-rt-14-dev

.PHONY: all deps fuzz-deps configure build game test run bench fuzz clean install install-files

all: build

# Installs the packages of $(1) that are not installed yet: one apt-get update,
# then one non-interactive install.
define install_missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))

fuzz-deps:
	$(call install_missing,$(PACKAGES) $(FUZZ_PACKAGES))

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program folder alone: the game, the data builder and the packed data.
game: configure
	cmake --build $(BUILD) -j $(JOBS) --target vellomir2

# Here every tool a test needs is installed and every file it needs is built:
# QOR_NO_SKIP turns a test's skip for a missing one into a failure.
test: build
	cd $(BUILD) && QOR_NO_SKIP=1 ctest --output-on-failure -j $(JOBS) --timeout 600 -LE wholegame_more

run: game
	@if [ -x $(BUILD)/game/vellomir2 ]; then cd $(BUILD)/game && ./vellomir2; \
	else echo "The game cannot start yet: the shell is not built."; exit 1; fi

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# ----- sanitizers and fuzzing --------------------------------------------------
# Leaks inside libraries the program loads (fontconfig through the SVG
# renderer, dbus through SDL) are not ours: fuzz/lsan.supp names those
# libraries. Any undefined behaviour stops the program with a report.
# SDL draws with its software renderer here: its OpenGL renderer loads the
# system's GL driver (Mesa's swrast_dri.so with libdrm, libsensors, libelf)
# for each display connection and unloads it when the connection closes, so
# what the driver keeps to the end is reported at exit from a library that is
# gone and cannot be named. The program's own calls are the same either way.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_ENV = LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp:print_suppressions=0 \
               ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
               UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
               SDL_RENDER_DRIVER=software

.PHONY: sanitize

# libFuzzer targets under AddressSanitizer and UndefinedBehaviorSanitizer; each
# runs FUZZ_SECONDS seconds on its seed corpus (fuzz/corpus/<name>).
fuzz: fuzz-deps
	cmake -S . -B $(FUZZDIR) -DQOR_BUILD_FUZZ=ON -DQOR_BUILD_BENCH=OFF \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	$(SANITIZE_ENV) cmake --build $(FUZZDIR) -j $(JOBS) --target fuzz_targets game_data
	@for f in $(FUZZDIR)/fuzz/fuzz_*; do \
	  [ -x "$$f" ] || continue; n=$$(basename $$f | sed 's/^fuzz_//'); \
	  mkdir -p $(FUZZDIR)/corpus/$$n; \
	  echo "== $$n"; $(SANITIZE_ENV) $$f -max_total_time=$(FUZZ_SECONDS) $(FUZZDIR)/corpus/$$n fuzz/corpus/$$n || exit 1; \
	done

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer in
# its own build folder; any report fails the test that made it. As in `make
# test`, one whole game is played (the Knight's): the other two play the same
# code for a quarter of an hour more each.
sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_SANITIZE=ON -DQOR_BUILD_BENCH=OFF >/dev/null
	$(SANITIZE_ENV) cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS) --timeout 1800 -LE wholegame_more
# ----- end of sanitizers and fuzzing -------------------------------------------

# An installed game: the program folder under $(PREFIX)/lib/vellomir2 (the
# program, the archive, the demo, the language files and the maker's link), the
# command $(PREFIX)/bin/vellomir2, a desktop entry and the icon drawn from the
# sample art at every size of ICON_SIZES (the build draws the same sizes).
# DESTDIR is prepended to every path (for packaging). An installed game whose folder its player cannot write keeps what it writes
# under $XDG_DATA_HOME/Vellomir2 (~/.local/share/Vellomir2).
PREFIX  ?= /usr/local
DESTDIR ?=
GAMEDIR  = $(PREFIX)/lib/vellomir2
GAMEFILES = vellomir2 game.zxc Demo.dat Kestrune.url
ICON_SIZES = 48 64 128 256

install: build install-files

# The installing alone, from a finished build.
install-files:
	@for f in $(GAMEFILES); do [ -f $(BUILD)/game/$$f ] || { echo "$(BUILD)/game/$$f is missing: make build first"; exit 1; }; done
	@for s in $(ICON_SIZES); do [ -f $(BUILD)/icons/$${s}x$${s}/vellomir2.png ] || { echo "$(BUILD)/icons/$${s}x$${s}/vellomir2.png is missing: make build first"; exit 1; }; done
	install -d $(DESTDIR)$(GAMEDIR)/lng $(DESTDIR)$(PREFIX)/bin $(DESTDIR)$(PREFIX)/share/applications
	install -m 755 $(BUILD)/game/vellomir2 $(DESTDIR)$(GAMEDIR)/vellomir2
	install -m 644 $(addprefix $(BUILD)/game/,$(filter-out vellomir2,$(GAMEFILES))) $(DESTDIR)$(GAMEDIR)/
	install -m 644 $(BUILD)/game/lng/*.lng $(DESTDIR)$(GAMEDIR)/lng/
	ln -sf ../lib/vellomir2/vellomir2 $(DESTDIR)$(PREFIX)/bin/vellomir2
	sed 's|@BINDIR@|$(PREFIX)/bin|' cmake/vellomir2.desktop > $(DESTDIR)$(PREFIX)/share/applications/vellomir2.desktop
	chmod 644 $(DESTDIR)$(PREFIX)/share/applications/vellomir2.desktop
	for s in $(ICON_SIZES); do \
	  install -D -m 644 $(BUILD)/icons/$${s}x$${s}/vellomir2.png \
	    $(DESTDIR)$(PREFIX)/share/icons/hicolor/$${s}x$${s}/apps/vellomir2.png || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(FUZZDIR) $(SANITIZE_BUILD)
