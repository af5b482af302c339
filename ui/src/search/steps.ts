// Long preparations written as generators: each `yield` marks a point where the work
// may pause. The same code then runs at once, for a caller that needs the answer now,
// or in slices between the page's other tasks, so painting and typing go on meanwhile.
export type Steps<T> = Generator<void, T, void>;

export function runSteps<T>(steps: Steps<T>): T {
  for (;;) {
    const next = steps.next();
    if (next.done) return next.value;
  }
}

export interface SliceOptions {
  /** Longest run between two pauses; a single step may overrun it. */
  sliceMs?: number;
  now?: () => number;
  /** Resolves when the page has had its turn (input, timers, painting). */
  nextTask?: () => Promise<void>;
}

// Well under the 50 ms that counts as a long task, with room for the step that overruns.
const SLICE_MS = 8;

/** Runs the steps in slices of about `sliceMs`, each slice in a task of its own. */
export async function runInSlices<T>(steps: Steps<T>, options: SliceOptions = {}): Promise<T> {
  const sliceMs = options.sliceMs ?? SLICE_MS;
  const now = options.now ?? (() => performance.now());
  const pause = options.nextTask ?? nextTask;
  for (;;) {
    await pause();
    const end = now() + sliceMs;
    do {
      const next = steps.next();
      if (next.done) return next.value;
    } while (now() < end);
  }
}

/**
 * A new task after the page's pending work. A timer rather than a posted message: in
 * WebKitGTK a stream of posted messages runs ahead of the rendering updates and held
 * frames back for seconds, and waiting for a frame before each slice made the whole
 * preparation wait on frames. Timers are clamped to 4 ms after a few nested rounds, a
 * third of each slice at most.
 */
export function nextTask(): Promise<void> {
  return new Promise((resume) => setTimeout(resume, 0));
}
