# The whole interface to the build; CMake and Ninja do the work.
JOBS ?= $(shell nproc)
SOURCES = $(shell find baselib graphics engine console gui tests bench \
                       -name '*.h' -o -name '*.cpp' 2>/dev/null)

# $(call configure,FOLDER,CMAKE OPTIONS)
configure = test -f $(1)/build.ninja || cmake -S . -B $(1) -G Ninja $(2)
# $(call run_tests,FOLDER)
run_tests = cmake --build $(1) -j $(JOBS) && ctest --test-dir $(1) -j $(JOBS) --output-on-failure

.PHONY: all run bench packages configured test sanitize sanitize-threads format check-format clean

all: configured
	cmake --build build -j $(JOBS) --target products

run: all
	@tools/run_demo.sh build/bin/quorvex-batch examples/steady/poisson_square.pde build/run

# The project's benchmark: the solver's kernels, then the phases of a run at two sizes.
bench: configured
	cmake --build build -j $(JOBS) --target products quorvex_bench
	build/bench/quorvex_bench --benchmark_filter='Sweep|Product|Triangular'
	python3 bench/phases.py build/bin/quorvex-batch

packages:
	@tools/install_packages.sh

configured: packages
	@$(call configure,build)
	@ln -sf build/compile_commands.json .

test: configured
	$(call run_tests,build)

sanitize: packages
	@$(call configure,build-asan,-DCMAKE_BUILD_TYPE=Checked "-DQUORVEX_SANITIZE=address$(comma)undefined")
	$(call run_tests,build-asan)

sanitize-threads: packages
	@$(call configure,build-tsan,-DCMAKE_BUILD_TYPE=Checked -DQUORVEX_SANITIZE=thread)
	$(call run_tests,build-tsan)

format: packages
	@clang-format -i $(SOURCES)

check-format: packages
	@echo $(SOURCES) | xargs -n 40 -P $(JOBS) clang-format --dry-run --Werror
	@python3 tools/check_layers.py

clean:
	rm -rf build build-asan build-tsan compile_commands.json

comma := ,
