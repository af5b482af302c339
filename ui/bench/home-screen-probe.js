// Loaded before the page's own script by home-screen-bench.mjs, in the program's window and
// in Chromium alike: records every frame, the long tasks where the browser reports them,
// the user's inputs and submits, and when the listing changed and was next painted. The
// benchmark reads window.__homeProbe and works the figures out from these times.
(() => {
  const now = () => performance.now();
  const probe = {
    timeOrigin: performance.timeOrigin,
    longTaskSupported: false,
    longTasks: [],
    frames: [],
    inputs: [],
    submits: [],
    /** Times the listing or its count changed. */
    changes: [],
    /** Times of the first paint after a change. */
    paints: [],
    cards48: null,
    optionsShown: null,
    /** Timer heartbeat: [time, gap] of every gap over 20 ms between two beats. */
    beats: [],
    visibility: [document.visibilityState],
  };
  window.__homeProbe = probe;

  // A frame callback every frame: a gap between two is time the page's thread was held.
  const frame = () => {
    probe.frames.push(now());
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);

  // A zero-delay timer chain: a task that holds the thread delays the next beat, so a gap
  // is (within a few ms) the longest task in it, whether frames come or not.
  let lastBeat = now();
  const beat = () => {
    const t = now();
    if (t - lastBeat > 20) probe.beats.push([t, t - lastBeat]);
    lastBeat = t;
    setTimeout(beat, 0);
  };
  setTimeout(beat, 0);
  document.addEventListener("visibilitychange", () => probe.visibility.push(document.visibilityState));

  try {
    if (PerformanceObserver.supportedEntryTypes?.includes("longtask")) {
      probe.longTaskSupported = true;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) probe.longTasks.push({ start: entry.startTime, duration: entry.duration });
      }).observe({ type: "longtask", buffered: true });
    }
  } catch {
    probe.longTaskSupported = false;
  }

  addEventListener("input", () => probe.inputs.push(now()), true);
  addEventListener("submit", () => probe.submits.push(now()), true);

  // The task posted from a frame's callback runs once that frame is rendered.
  const channel = new MessageChannel();
  let waiting = [];
  channel.port1.onmessage = () => {
    const t = now();
    const recorders = waiting;
    waiting = [];
    for (const record of recorders) record(t);
  };
  const whenPainted = (record) => {
    waiting.push(record);
    if (waiting.length === 1) requestAnimationFrame(() => channel.port2.postMessage(null));
  };

  const cardCount = () => document.querySelectorAll("[data-card], [data-summary-row]").length;
  const manufacturerOptions = () => {
    for (const select of document.querySelectorAll("select")) {
      if (select.options[0]?.textContent === "Montadora") return select.options.length - 1;
    }
    return 0;
  };

  new MutationObserver((records) => {
    const listing = records.some((record) => {
      const target = record.target instanceof Element ? record.target : record.target.parentElement;
      return target?.closest("[data-content-area]") || (record.type === "attributes" && record.attributeName === "data-result-count");
    });
    if (listing) {
      probe.changes.push(now());
      whenPainted((t) => probe.paints.push(t));
    }
    if (probe.cards48 === null && cardCount() >= 48) {
      probe.cards48 = { dom: now(), painted: null };
      whenPainted((t) => {
        probe.cards48.painted = t;
        // Told to the benchmark's server too, for a start without WebDriver.
        const report = JSON.stringify({ timeOrigin: probe.timeOrigin, cards48: probe.cards48, beats: probe.beats.filter(([, gap]) => gap > 40).map(([at, gap]) => [Math.round(at), Math.round(gap)]), frames: probe.frames.slice(0, 12).map(Math.round) });
        fetch(`/__home-probe-report?${encodeURIComponent(report)}`).catch(() => {});
      });
    }
    if (probe.optionsShown === null && manufacturerOptions() > 0) probe.optionsShown = now();
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ["data-result-count"] });
})();
