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
  const pause = options.nextTask ?? framedNextTask(now);
  for (;;) {
    await pause();
    const end = now() + sliceMs;
    do {
      const next = steps.next();
      if (next.done) return next.value;
    } while (now() < end);
  }
}

// WebKit runs posted messages ahead of its rendering updates: slices that follow each
// other by message alone held frames back for seconds. Once no frame has come for this
// long, the next slice waits for one.
const FRAME_WAIT_MS = 32;

/** nextTask, but never more than FRAME_WAIT_MS past the last frame. */
function framedNextTask(now: () => number): () => Promise<void> {
  if (typeof requestAnimationFrame === "undefined") return nextTask;
  let lastFrame = now();
  let watching = false;
  const frame = () => {
    lastFrame = now();
    watching = false;
  };
  return async () => {
    if (now() - lastFrame > FRAME_WAIT_MS) {
      await new Promise<void>((resume) =>
        requestAnimationFrame(() => {
          frame();
          resume();
        }),
      );
    } else if (!watching) {
      watching = true;
      requestAnimationFrame(frame);
    }
    await nextTask();
  };
}

let channel: MessageChannel | null = null;
const waiting: (() => void)[] = [];

/**
 * A new task as soon as the page is free. A message port is not clamped to 4 ms after
 * a few nested rounds the way setTimeout is, so slices follow each other without idling.
 */
export function nextTask(): Promise<void> {
  return new Promise((resume) => {
    if (typeof MessageChannel === "undefined") {
      setTimeout(resume, 0);
      return;
    }
    if (!channel) {
      channel = new MessageChannel();
      channel.port1.onmessage = () => waiting.shift()?.();
      // Node keeps running while a port listens; a pending slice is what should keep it.
      (channel.port1 as { unref?: () => void }).unref?.();
    }
    waiting.push(resume);
    channel.port2.postMessage(null);
  });
}
