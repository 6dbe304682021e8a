# make run   — set up, build, start the reference server on loopback and open the game
#              (ARGS="..." passes options to the game, e.g. LUDO_PASSWORD=P make run ARGS="--phone N --table 1")
# make test  — set up, build, run every test
BUILD ?= build
JOBS ?= $(shell nproc)
PORT ?= 8470
DATA ?= $(HOME)/.local/share/ludo-server
ARGS ?=

.PHONY: all bootstrap configure build test run bench fuzz clean

all: build

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

run: build
	@scripts/run $(BUILD) $(PORT) $(DATA) $(ARGS)

bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target benches
	@scripts/bench $(BUILD)

fuzz: bootstrap
	@scripts/fuzz

clean:
	rm -rf $(BUILD)
