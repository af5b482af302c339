import { useEffect, useState } from "react";
import { isDesktop } from "../host/invoke";
import { getAppVersion } from "../host/shell";

type Check = { state: "pending" } | { state: "ok"; version: string } | { state: "failed"; message: string };

/** First page: proves page ↔ host round trips in the real window. */
export function BridgeCheck() {
  const desktop = isDesktop();
  const [check, setCheck] = useState<Check>({ state: "pending" });

  useEffect(() => {
    if (!desktop) return;
    getAppVersion().then(
      (version) => setCheck({ state: "ok", version }),
      (message) => setCheck({ state: "failed", message: String(message) }),
    );
  }, [desktop]);

  return (
    <main className="flex h-full flex-col items-center justify-center gap-3 bg-slate-50 text-slate-800">
      <h1 className="text-2xl font-semibold">Zelvo Desktop</h1>
      <p data-testid="mode">{desktop ? "desktop" : "browser"}</p>
      {check.state === "ok" && <p data-testid="host-version">{check.version}</p>}
      {check.state === "failed" && <p data-testid="host-error" className="text-red-700">{check.message}</p>}
    </main>
  );
}
