# Two commands: `make play` sets everything up and plays the demo game; `make test` sets
# everything up and runs every test.
.PHONY: play test build

play:
	scripts/play.sh

test:
	scripts/test.sh

build:
	scripts/setup.sh
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $$(nproc)
