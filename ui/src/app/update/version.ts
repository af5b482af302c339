// Release versions compared part by part as numbers: a leading "v" dropped, parts split at
// ".", each read from its leading digits (0 when none), missing parts 0.

function versionParts(text: string): number[] {
  let value = text.trim();
  if (value.startsWith("v") || value.startsWith("V")) value = value.slice(1);
  return value.split(".").map((part) => {
    const digits = /^\d*/.exec(part)?.[0] ?? "";
    const number = digits === "" ? 0 : Number.parseInt(digits, 10);
    return Number.isFinite(number) ? number : 0;
  });
}

/** True when `offered` is a later release than `running`. */
export function isNewerVersion(offered: string, running: string): boolean {
  const a = versionParts(offered);
  const b = versionParts(running);
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const x = a[i] ?? 0;
    const y = b[i] ?? 0;
    if (x !== y) return x > y;
  }
  return false;
}
