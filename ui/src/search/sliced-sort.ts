// A merge sort that pauses between steps: a collator comparison costs about a
// microsecond, so sorting a long list at once would hold the page for a long task.
import type { Steps } from "./steps";

// Runs this long are sorted by the engine's own sort, one run per step.
const RUN = 256;
// The merges pause after every this many products placed.
const PLACED_PER_STEP = 1024;

/**
 * Positions 0 to count - 1 in the order of `compare`, which must be a total order (no
 * two positions equal), so the result is the one any correct sort gives.
 */
export function* sortPositions(count: number, compare: (a: number, b: number) => number): Steps<Int32Array> {
  let from = new Int32Array(count);
  for (let start = 0; start < count; start += RUN) {
    const run = Array.from({ length: Math.min(RUN, count - start) }, (_, i) => start + i).sort(compare);
    from.set(run, start);
    yield;
  }
  let to = new Int32Array(count);
  for (let width = RUN; width < count; width *= 2) {
    for (let left = 0; left < count; left += 2 * width) {
      const middle = Math.min(left + width, count);
      const end = Math.min(left + 2 * width, count);
      let i = left;
      let j = middle;
      let k = left;
      while (i < middle && j < end) {
        to[k++] = compare(from[i], from[j]) <= 0 ? from[i++] : from[j++];
        if (k % PLACED_PER_STEP === 0) yield;
      }
      while (i < middle) to[k++] = from[i++];
      while (j < end) to[k++] = from[j++];
    }
    [from, to] = [to, from];
  }
  return from;
}
