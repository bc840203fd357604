/* A preload library for the Ardour host check: it stands in front of Ardour 7's AVX-512F
 * buffer routines (copy, apply gain, mix with and without gain), which step 8 or 4 floats at a
 * time until both pointers reach 64-byte alignment without checking that so many frames are
 * left. Two pointers that are 16- or 32-byte aligned but sit at different offsets from 64 never
 * reach it together, so such a call stores up to 7 floats past dst + nframes.
 *
 * Every call that would store past its end is written to the probe log (SIMD_PROBE_LOG, else
 * stderr) with its thread's name, the pointers, the frame count, how many floats spill and a
 * backtrace; each distinct call stack is written once, and the running count of spilling calls
 * whenever it reaches a power of two. SIMD_PROBE=report (the default) then
 * lets Ardour's routine run, spill and all; SIMD_PROBE=mend does that one call with a plain
 * loop instead, which stores nothing past the end.
 *
 *   cc -shared -fPIC -O1 -o simd-probe.so simd-probe.c -ldl -lpthread
 *   LD_PRELOAD=simd-probe.so ardour …
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef void (*copy_fn) (float*, const float*, uint32_t);
typedef void (*gain_fn) (float*, uint32_t, float);
typedef void (*mix_gain_fn) (float*, const float*, uint32_t, float);
typedef void (*mix_fn) (float*, const float*, uint32_t);

static copy_fn ardour_copy;
static gain_fn ardour_gain;
static mix_gain_fn ardour_mix_gain;
static mix_fn ardour_mix;
static int mend;
static int log_fd = 2;

enum { stack_depth = 24, max_reported = 256 };
static _Atomic uint64_t reported[max_reported];
static atomic_int spills;

__attribute__ ((constructor)) static void start (void)
{
	ardour_copy = (copy_fn) dlsym (RTLD_NEXT, "_Z23x86_avx512f_copy_vectorPfPKfj");
	ardour_gain = (gain_fn) dlsym (RTLD_NEXT, "_Z32x86_avx512f_apply_gain_to_bufferPfjf");
	ardour_mix_gain = (mix_gain_fn) dlsym (RTLD_NEXT, "_Z33x86_avx512f_mix_buffers_with_gainPfPKfjf");
	ardour_mix = (mix_fn) dlsym (RTLD_NEXT, "_Z31x86_avx512f_mix_buffers_no_gainPfPKfj");
	const char* mode = getenv ("SIMD_PROBE");
	mend = mode != NULL && strcmp (mode, "mend") == 0;
	const char* path = getenv ("SIMD_PROBE_LOG");
	if (path != NULL) {
		FILE* f = fopen (path, "a");
		if (f != NULL) log_fd = fileno (f);
	}
	/* The first backtrace loads the unwinder; do it now rather than inside a process cycle. */
	void* frames[2];
	backtrace (frames, 2);
	dprintf (log_fd, "simd-probe: %s mode, Ardour's routines %sfound\n", mend ? "mend" : "report",
	         ardour_copy && ardour_gain && ardour_mix_gain && ardour_mix ? "" : "NOT ");
}

/* Floats the routine stores past dst + nframes: its alignment steps, replayed on addresses. */
static int spilled_floats (const float* dst, const float* src, uint32_t nframes)
{
	uintptr_t d = (uintptr_t) dst, s = (uintptr_t) src;
	int32_t left = (int32_t) nframes;
	while (left > 0) {
		const uintptr_t both = d | s;
		if ((both & 63) == 0) break;
		const int step = (both & 31) == 0 ? 8 : (both & 15) == 0 ? 4 : 1;
		left -= step;
		d += 4u * step;
		s += 4u * step;
	}
	return left < 0 ? -left : 0;
}

static void report (const char* routine, const float* dst, const float* src, uint32_t nframes, int spill)
{
	void* frames[stack_depth];
	const int depth = backtrace (frames, stack_depth);
	uint64_t key = 1469598103934665603ull;
	for (int i = 1; i < depth; ++i) key = (key ^ (uint64_t) (uintptr_t) frames[i]) * 1099511628211ull;
	const int total = atomic_fetch_add (&spills, 1) + 1;
	if ((total & (total - 1)) == 0)
		dprintf (log_fd, "simd-probe: %d spilling calls so far, this one %s of %u frames\n", total, routine, nframes);
	for (int i = 0; i < max_reported; ++i) {
		uint64_t expected = 0;
		if (atomic_load (&reported[i]) == key) return;
		if (atomic_compare_exchange_strong (&reported[i], &expected, key)) break;
		if (expected == key) return;
	}
	char thread[32] = "?";
	pthread_getname_np (pthread_self (), thread, sizeof thread);
	dprintf (log_fd, "simd-probe: spill %d: %s stores %d floats past dst + %u (dst %p, src %p) on thread \"%s\"\n",
	         total, routine, spill, nframes, (void*) dst, (const void*) src, thread);
	backtrace_symbols_fd (frames + 1, depth - 1, log_fd);
	dprintf (log_fd, "simd-probe: end of spill %d\n", total);
}

void _Z23x86_avx512f_copy_vectorPfPKfj (float* dst, const float* src, uint32_t nframes)
{
	const int spill = spilled_floats (dst, src, nframes);
	if (spill) report ("copy_vector", dst, src, nframes, spill);
	if (spill && mend) {
		memcpy (dst, src, nframes * sizeof (float));
		return;
	}
	ardour_copy (dst, src, nframes);
}

void _Z32x86_avx512f_apply_gain_to_bufferPfjf (float* dst, uint32_t nframes, float gain)
{
	const int spill = spilled_floats (dst, NULL, nframes);
	if (spill) report ("apply_gain_to_buffer", dst, NULL, nframes, spill);
	if (spill && mend) {
		for (uint32_t i = 0; i < nframes; ++i) dst[i] *= gain;
		return;
	}
	ardour_gain (dst, nframes, gain);
}

void _Z33x86_avx512f_mix_buffers_with_gainPfPKfjf (float* dst, const float* src, uint32_t nframes, float gain)
{
	const int spill = spilled_floats (dst, src, nframes);
	if (spill) report ("mix_buffers_with_gain", dst, src, nframes, spill);
	if (spill && mend) {
		for (uint32_t i = 0; i < nframes; ++i) dst[i] += gain * src[i];
		return;
	}
	ardour_mix_gain (dst, src, nframes, gain);
}

void _Z31x86_avx512f_mix_buffers_no_gainPfPKfj (float* dst, const float* src, uint32_t nframes)
{
	const int spill = spilled_floats (dst, src, nframes);
	if (spill) report ("mix_buffers_no_gain", dst, src, nframes, spill);
	if (spill && mend) {
		for (uint32_t i = 0; i < nframes; ++i) dst[i] += src[i];
		return;
	}
	ardour_mix (dst, src, nframes);
}
