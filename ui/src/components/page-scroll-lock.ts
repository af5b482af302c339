// While any dialog or drawer is open the page behind it does not scroll. Locks are
// counted: the page's own overflow comes back only when the last one is released, in
// whatever order they close.

let locks = 0;
let savedOverflow = "";

/** Locks the page's scrolling; the returned function releases this lock (once). */
export function lockPageScroll(body: HTMLElement = document.body): () => void {
  if (locks === 0) {
    savedOverflow = body.style.overflow;
    body.style.overflow = "hidden";
  }
  locks += 1;
  let released = false;
  return () => {
    if (released) return;
    released = true;
    locks -= 1;
    if (locks === 0) body.style.overflow = savedOverflow;
  };
}
