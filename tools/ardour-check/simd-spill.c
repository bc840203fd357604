/* Calls Ardour's own buffer routines from its libardour and counts the floats each call stores
 * past the end of its destination: the host's fault on its own, without a session or a plug-in.
 * Every routine runs for destination and source offsets of 0, 16, 32 and 48 bytes from a 64-byte
 * boundary and 1 to 64 frames, with guard floats after the destination's last frame; then once
 * more at the copy the latency compensation makes after a latency drop of 298 samples.
 * Ardour's plain routines ("default") run the same sweep as a control.
 *
 *   cc -O1 -rdynamic -o simd-spill simd-spill.c -ldl && LD_LIBRARY_PATH=/usr/lib/ardour7 ./simd-spill
 *
 * Prints one "check:" line per routine; exit status 1 when an AVX-512F routine spills, 2 when
 * the processor has no AVX-512F (Ardour then never uses those routines) or libardour is missing.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* libardour is linked to resolve every symbol when it loads, and these three come from Ardour's
 * executable; nothing here calls them. */
void _Z10vstfx_exitv (void) {}
void _Z10vstfx_initPv (void) {}
void _Z20vstfx_destroy_editorP9_VSTState (void) {}

enum { guard_floats = 16, arena_floats = 8192 };
static const float guard = 12345.0f;

typedef void (*copy_fn) (float*, const float*, uint32_t);
typedef void (*gain_fn) (float*, uint32_t, float);
typedef void (*mix_gain_fn) (float*, const float*, uint32_t, float);

struct routine {
	const char* name;
	const char* avx512f_symbol;
	const char* default_symbol;
	int kind; /* 0 copy, 1 gain, 2 mix with gain, 3 mix */
};

static const struct routine routines[] = {
	{ "copy_vector", "_Z23x86_avx512f_copy_vectorPfPKfj", "_Z19default_copy_vectorPfPKfj", 0 },
	{ "apply_gain_to_buffer", "_Z32x86_avx512f_apply_gain_to_bufferPfjf", "_Z28default_apply_gain_to_bufferPfjf", 1 },
	{ "mix_buffers_with_gain", "_Z33x86_avx512f_mix_buffers_with_gainPfPKfjf", "_Z29default_mix_buffers_with_gainPfPKfjf", 2 },
	{ "mix_buffers_no_gain", "_Z31x86_avx512f_mix_buffers_no_gainPfPKfj", "_Z27default_mix_buffers_no_gainPfPKfj", 3 },
};

static float* dst_arena;
static float* src_arena;

/* Floats the call stored past dst + frames, its destination starting dst_offset bytes after a
 * 64-byte boundary and ending right before the guard. */
static int spill (void* fn, int kind, int dst_offset, int src_offset, uint32_t frames)
{
	float* dst = dst_arena + dst_offset / 4;
	const float* src = src_arena + src_offset / 4;
	for (uint32_t i = 0; i < frames; ++i) dst[i] = 1.0f;
	for (int i = 0; i < guard_floats; ++i) dst[frames + i] = guard;
	switch (kind) {
	case 0: ((copy_fn) fn) (dst, src, frames); break;
	case 1: ((gain_fn) fn) (dst, frames, 0.5f); break;
	case 2: ((mix_gain_fn) fn) (dst, src, frames, 0.5f); break;
	default: ((copy_fn) fn) (dst, src, frames); break;
	}
	int last = 0;
	for (int i = 0; i < guard_floats; ++i)
		if (memcmp (&dst[frames + i], &guard, sizeof guard) != 0) last = i + 1;
	return last;
}

/* Over the sweep: how many calls spilled and the most floats one of them stored past its end. */
static void sweep (void* fn, int kind, int* calls, int* spilling, int* worst)
{
	*calls = *spilling = *worst = 0;
	for (int d = 0; d < 64; d += 16)
		for (int s = 0; s < 64; s += 16)
			for (uint32_t frames = 1; frames <= 64; ++frames) {
				const int n = spill (fn, kind, d, s, frames);
				++*calls;
				if (n > 0) ++*spilling;
				if (n > *worst) *worst = n;
			}
}

int main (void)
{
	__builtin_cpu_init ();
	if (! __builtin_cpu_supports ("avx512f")) {
		printf ("check: this processor has no AVX-512F; Ardour does not use those routines here\n");
		return 2;
	}
	void* ardour = dlopen ("libardour.so.3", RTLD_NOW | RTLD_LOCAL);
	if (ardour == NULL) {
		printf ("check: libardour not found (%s); run with LD_LIBRARY_PATH=/usr/lib/ardour7\n", dlerror ());
		return 2;
	}
	/* Both arenas start on a 64-byte boundary; a source is read within its own arena. */
	if (posix_memalign ((void**) &dst_arena, 64, arena_floats * sizeof (float)) != 0
	    || posix_memalign ((void**) &src_arena, 64, arena_floats * sizeof (float)) != 0)
		return 2;
	for (int i = 0; i < arena_floats; ++i) src_arena[i] = 0.25f;

	int failed = 0;
	for (size_t r = 0; r < sizeof routines / sizeof routines[0]; ++r) {
		void* avx512f = dlsym (ardour, routines[r].avx512f_symbol);
		void* plain = dlsym (ardour, routines[r].default_symbol);
		if (avx512f == NULL || plain == NULL) {
			printf ("check: %s: not in this libardour\n", routines[r].name);
			continue;
		}
		int calls, spilling, worst, plain_calls, plain_spilling, plain_worst;
		sweep (avx512f, routines[r].kind, &calls, &spilling, &worst);
		sweep (plain, routines[r].kind, &plain_calls, &plain_spilling, &plain_worst);
		/* The delay line's copy after a drop from 8158 to 7860 samples: 298 frames into a ring
		 * buffer 32 bytes past a 64-byte boundary, from a block on one. */
		const int drop = spill (avx512f, routines[r].kind, 32, 0, 298);
		printf ("check: %s: AVX-512F stores past the end in %d of %d calls (up to %d floats; "
		        "298 frames at offsets 32/0: %d floats); default routine: %d of %d\n",
		        routines[r].name, spilling, calls, worst, drop, plain_spilling, plain_calls);
		if (spilling > 0) failed = 1;
	}
	return failed;
}
