// Resident memory of the processes below a benchmark or a program (Chromium's renderers,
// WebKit's web process): sampled peaks while the measured work runs, and the process tree.
import { readdirSync, readFileSync } from "node:fs";

function children() {
  const byParent = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!byParent.has(parent)) byParent.set(parent, []);
      byParent.get(parent).push(Number(name));
    } catch {
      // Ended meanwhile.
    }
  }
  return byParent;
}

function residentBytes(pid) {
  try {
    const match = readFileSync(`/proc/${pid}/status`, "utf8").match(/^VmRSS:\s+(\d+) kB/m);
    return match ? Number(match[1]) * 1024 : 0;
  } catch {
    return 0;
  }
}

/** Sum of the resident memory of this process's descendants whose command line matches. */
export function webProcessBytes(pattern) {
  return descendants(pattern).reduce((total, pid) => total + residentBytes(pid), 0);
}

/** Samples until stop() and returns the peak, in bytes. */
export function samplePeak(pattern, everyMs = 250) {
  let peak = webProcessBytes(pattern);
  const timer = setInterval(() => (peak = Math.max(peak, webProcessBytes(pattern))), everyMs);
  return {
    stop() {
      clearInterval(timer);
      return Math.max(peak, webProcessBytes(pattern));
    },
  };
}

/** Process ids of the descendants of `root` (this process by default) whose command line matches. */
export function descendants(pattern, root = process.pid) {
  const byParent = children();
  const found = [];
  const stack = [...(byParent.get(root) ?? [])];
  while (stack.length > 0) {
    const pid = stack.pop();
    stack.push(...(byParent.get(pid) ?? []));
    try {
      if (pattern.test(readFileSync(`/proc/${pid}/cmdline`, "utf8").replaceAll("\0", " "))) found.push(pid);
    } catch {
      // Ended meanwhile.
    }
  }
  return found;
}

/**
 * Watches a process's main thread from outside: a stretch in which it never blocked (always
 * running or waiting for a core) is one task or several back to back; the time it spent on a
 * core within the stretch tells its own work from waiting for a loaded machine. stop() gives
 * the stretch with the most time on a core, in ms.
 */
export function watchMainThread(pid, everyMs = 20) {
  const read = () => {
    try {
      const [onCore, waiting] = readFileSync(`/proc/${pid}/task/${pid}/schedstat`, "utf8").split(" ").map(Number);
      return { at: performance.now(), onCore: onCore / 1e6, waiting: waiting / 1e6 };
    } catch {
      return null;
    }
  };
  let last = read();
  let stretch = null;
  let worst = { onCore: 0, wall: 0 };
  const timer = setInterval(() => {
    const now = read();
    if (!now || !last) return;
    const wall = now.at - last.at;
    const onCore = now.onCore - last.onCore;
    const busy = onCore + (now.waiting - last.waiting) >= 0.9 * wall;
    last = now;
    if (busy) {
      stretch ??= { onCore: 0, wall: 0 };
      stretch.onCore += onCore;
      stretch.wall += wall;
      if (stretch.onCore > worst.onCore) worst = { ...stretch };
    } else stretch = null;
  }, everyMs);
  return {
    stop() {
      clearInterval(timer);
      return { onCore: Math.round(worst.onCore), wall: Math.round(worst.wall) };
    },
  };
}

function threadCoreTimes(pattern) {
  const times = new Map(); // tid -> { name, ms }
  for (const pid of descendants(pattern)) {
    let processName;
    let tasks;
    try {
      processName = readFileSync(`/proc/${pid}/comm`, "utf8").trim();
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tasks) {
      try {
        const name = `${processName}/${readFileSync(`/proc/${pid}/task/${tid}/comm`, "utf8").trim()}`;
        const ms = Number(readFileSync(`/proc/${pid}/task/${tid}/schedstat`, "utf8").split(" ")[0]) / 1e6;
        times.set(tid, { name, ms });
      } catch {
        // Ended meanwhile.
      }
    }
  }
  return times;
}

/**
 * Time on a core of the threads of this process's descendants whose command line matches,
 * from now until stop(), by "process name/thread name" (threads of one name summed; a thread
 * that ends counts up to its last sample). Shows where the machine's cores went while a
 * measured piece of work ran: the page's thread, workers, the network or the host's process.
 */
export function watchCoreTime(pattern, everyMs = 200) {
  const start = threadCoreTimes(pattern);
  const last = new Map(start);
  const sample = () => {
    for (const [tid, entry] of threadCoreTimes(pattern)) last.set(tid, entry);
  };
  const timer = setInterval(sample, everyMs);
  return {
    stop() {
      clearInterval(timer);
      sample();
      const byName = new Map();
      for (const [tid, { name, ms }] of last) byName.set(name, (byName.get(name) ?? 0) + ms - (start.get(tid)?.ms ?? 0));
      return [...byName].map(([name, ms]) => [name, Math.round(ms)]).filter(([, ms]) => ms > 0).sort((a, b) => b[1] - a[1]);
    },
  };
}
