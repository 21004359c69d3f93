# The project's commands. `make test` is what CI runs.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# The benchmark programs, all `make bench` builds: bench/<module>/ makes bench_<module>.
BENCH_TARGETS := $(patsubst bench/%/CMakeLists.txt,bench_%,$(wildcard bench/*/CMakeLists.txt))

.PHONY: deps test lint format bench fuzz test-tsan run clean

deps:
	@scripts/install-deps

# The builds' settings are the presets of CMakePresets.json, which editors read too.

# Debug build with AddressSanitizer and UndefinedBehaviorSanitizer; any report fails the run.
# clang parses what the fuzz build compiles, so a clang-only error fails here too.
# Then the layout and names of every C++ file are checked (scripts/lint).
test: deps
	cmake --preset test
	cmake --build build -j $(JOBS)
	ctest --preset test -j $(JOBS)
	scripts/lint build

# The layout and name checks alone, on the compile database of `make test`'s build.
lint: deps
	cmake --preset test
	scripts/lint build

# Rewrites every C++ file of the tree to the layout of .clang-format.
format: deps
	scripts/lint --format

# Thread-sanitizer build of the tests labelled tsan. GCC 12's sanitizer puts
# its shadow memory where a kernel randomising mmap with more than 28 bits
# may already have mapped the program ("unexpected memory mapping"); on such
# a kernel the tests run without address randomisation.
TSAN_NO_ASLR := $(shell [ "$$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)" -gt 28 ] && echo setarch $$(uname -m) -R)
test-tsan: deps
	cmake --preset tsan
	cmake --build build-tsan -j $(JOBS)
	$(TSAN_NO_ASLR) ctest --preset tsan -j $(JOBS)

# Release build; every benchmark prints beside its baseline. Each runs three
# times, the runs of a program's benchmarks shuffled together, so that a
# pair's medians share the machine's load alike. A benchmark that reports an
# error fails the run (Google Benchmark still exits with 0); each program's
# report stays in build-release/bench/<program>.txt.
BENCH_FLAGS ?= --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
bench: deps
	cmake --preset release
	cmake --build build-release -j $(JOBS) --target $(BENCH_TARGETS)
	@programs=$$(scripts/bench-programs build-release) || exit 1; \
	for b in $$programs; do echo "== $$b"; report=build-release/bench/$$(basename $$b).txt; \
	  $$b $(BENCH_FLAGS) --benchmark_out=$$report --benchmark_out_format=console || exit 1; \
	  if grep -q 'ERROR OCCURRED' $$report; then echo "$$b: a benchmark failed (above)"; exit 1; fi; \
	done
	@echo "== instructions: the physics frame beside Box2D's step alone"
	@for n in 210 1000 3000; do scripts/bench-instructions build-release/bench/bin/bench_game_core \
	    BM_GameFrame/$$n '*GameLua::update(*' BM_Box2DStep/$$n 'b2World::Step(*' || exit 1; done
	@echo "== instructions: a saved table's read (scanned, compiled, checked, run) beside the interpreter's alone"
	@for size in 10KB 1MB 16MiB; do scripts/bench-instructions build-release/bench/bin/bench_lua \
	    BM_ReadSavedTable/$$size '*readSaved(*' BM_ReadSavedTableBare/$$size '*readBare(*' 1.5 || exit 1; done
	@echo "   and of other ordinary texts: the game's settings and scores, floats, short strings, a text written by"
	@echo "   hand with comments, deep nesting, a sparse list; then, within 1.45, the writer's notes of 330 bytes of"
	@echo "   one text with their counter last, first and after 60 bytes, and settings of non-ASCII names with such notes"
	@for pair in settings:1.5 floats:1.5 strings:1.5 handmade:1.5 nested:1.5 sparse:1.5 notesCounterLast:1.45 \
	    notesCounterFirst:1.45 notesAfterPrefix:1.45 nonAsciiSettings:1.45; do for size in 10KB 1MB; do \
	  shape=$${pair%:*}; scripts/bench-instructions build-release/bench/bin/bench_lua \
	    BM_ReadShape/$${shape}_$$size '*readSaved(*' BM_ReadShapeBare/$${shape}_$$size '*readBare(*' $${pair#*:} || exit 1; \
	done; done
	@echo "== instructions: notes of 330 bytes of one text that end with a counter, as the writer writes them, at 8 MB"
	@echo "   and 15.9 MB, refused, beside the interpreter's read alone (bench_game_core: TextKeysBench, which also"
	@echo "   prints the processor time of both reads of each text of BM_ReadBesideTheInterpreter)"
	@for size in 8MB 15.9MB; do scripts/bench-instructions build-release/bench/bin/bench_game_core \
	    BM_LongNotes/$$size '*readNotes(*' BM_LongNotesBare/$$size '*readNotesBare(*' || exit 1; done
	@echo "== instructions: each sample level's first shot, its physics step, then its frame step, beside Box2D's own"
	@echo "   step on a copy of its world that does what the game did to it"
	@# The frame step's target: beyond Box2D's own step it costs what the
	@# scripts see of the world (their collision callbacks, removeBlocks, the
	@# mirror into their tables), as the profile shows; measured 1.75x to
	@# 2.34x on the four levels, held within 2.5x.
	@for l in 1 2 3 4; do \
	  scripts/bench-instructions build-release/bench/bin/bench_game_core BM_LevelFrameStep/$$l \
	    '*GameLua::update(*>gamecore::GameLua::Physics::step(' BM_LevelRawStep/$$l '*WorldCopy::step(*>b2World::Step(' 1.3 && \
	  scripts/bench-instructions build-release/bench/bin/bench_game_core BM_LevelFrameStep/$$l \
	    '*GameLua::update(*' BM_LevelRawStep/$$l '*WorldCopy::step(*>b2World::Step(' 2.5 || exit 1; \
	done
	@echo "== instructions: the intro film's pictures shown on the showing thread, llvmpipe's drawing (the screen's"
	@echo "   finish) apart, beside FFmpeg decoding them alone"
	@# The film's target: a picture's own work on the showing thread (taken
	@# from the decoder, uploaded, drawn, presented) beside its decode,
	@# measured 0.30x, held within 3x. llvmpipe rasterises on the showing
	@# thread here but on threads of its own in the game, so its share (one
	@# 1024x576 quad a picture, in the screen's finish) is printed beside the
	@# ratio and left out of it, which would otherwise measure the software
	@# driver.
	@scripts/bench-instructions build-release/bench/bin/bench_framework \
	    BM_FilmShow '*showFilm(*' BM_FilmDecode '*decodeFilm(*' 3 '(anonymous namespace)::finish('

# libFuzzer targets under clang, each run for FUZZ_SECONDS, every one of them
# whatever the others find. A target's findings go to build-fuzz/findings/<target>/,
# its output to build-fuzz/logs/<target>.log; its temporary files to a folder
# of its own, removed after its run, crash or not: in memory (/dev/shm) where
# the system has it, since a disk's write-back of the files the targets
# replace at every input would set their pace. At the end, each target's
# inputs a second over its run (wall time: a busy machine lowers them).
FUZZ_TMP := $(shell [ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo $(CURDIR)/build-fuzz/tmp)
fuzz: deps
	cmake --preset fuzz
	cmake --build build-fuzz -j $(JOBS)
	@mkdir -p $(FUZZ_TMP) build-fuzz/logs; rm -f build-fuzz/logs/*; \
	for f in build-fuzz/fuzz/*/fuzz_*; do \
	  name=$$(basename $$f); corpus=build-fuzz/corpus/$$name; findings=build-fuzz/findings/$$name; \
	  rm -rf $$findings; mkdir -p $$corpus $$findings; scratch=$$(mktemp -d $(FUZZ_TMP)/kivo-$$name.XXXXXX); \
	  echo "== $$name"; \
	  seeds=fuzz/corpus/$${name#fuzz_}; [ -d $$seeds ] || seeds=; \
	  { TMPDIR=$$scratch $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 -artifact_prefix=$$findings/ \
	      $$corpus $$seeds 2>&1 || touch build-fuzz/logs/$$name.found; } | tee build-fuzz/logs/$$name.log; \
	  rm -rf $$scratch; \
	done; \
	echo "== Inputs a second"; \
	for log in build-fuzz/logs/*.log; do \
	  rate=$$(sed -n 's/^stat::average_exec_per_sec: *//p' $$log); \
	  printf '%-34s %s\n' $$(basename $$log .log) "$${rate:-stopped}"; \
	done; \
	found=$$(cd build-fuzz/logs && ls *.found 2>/dev/null | sed 's/\.found$$//'); \
	if [ -n "$$found" ]; then \
	  echo "== Findings:"; for name in $$found; do ls -1 build-fuzz/findings/$$name/* 2>/dev/null || echo "$$name (no input kept)"; done; \
	  exit 1; \
	fi; \
	echo "== Nothing found"

# Builds the program (optimised, no sanitizers) and opens its window; ARGS go to it.
RUN_TARGET ?= kivo
run: deps
	cmake --preset run
	cmake --build build-run -j $(JOBS) --target $(RUN_TARGET)
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ] && ! echo " $(ARGS) " | grep -q -- " --headless "; then \
	  echo 'No display to open a window on. Run headless instead, for example:'; \
	  echo '  make run ARGS="--headless --frames 300 --dump-frame 299:shot.png"'; \
	  exit 1; \
	fi
	build-run/bin/$(RUN_TARGET) $(ARGS)

clean:
	rm -rf build build-tsan build-release build-fuzz build-run
