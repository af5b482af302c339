import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import {
  isOnlineNow,
  readStoredForcedOffline,
  setForcedOffline,
  storeForcedOffline,
  subscribeConnectivity,
} from "./connectivity";

export const RETRY_DELAY_MS = 5000;

export interface NetworkState {
  isOnline: boolean;
  isChecking: boolean;
  testOfflineMode: boolean;
  toggleTestOfflineMode: () => void;
  recheck: () => Promise<boolean>;
}

const NetworkContext = createContext<NetworkState | null>(null);

function engineOnline(): boolean {
  return typeof navigator === "undefined" || typeof navigator.onLine !== "boolean" ? true : navigator.onLine;
}

export function NetworkProvider({ children }: { children: ReactNode }) {
  const [testOfflineMode, setTestOfflineMode] = useState(() => {
    const stored = readStoredForcedOffline();
    setForcedOffline(stored);
    return stored;
  });
  const [isOnline, setIsOnline] = useState(() => !testOfflineMode && engineOnline());
  const [isChecking, setIsChecking] = useState(() => !testOfflineMode);
  const [engineSaysOnline, setEngineSaysOnline] = useState(engineOnline);
  const modeRef = useRef(testOfflineMode);

  const recheck = useCallback(async () => {
    if (modeRef.current) {
      setIsOnline(false);
      setIsChecking(false);
      return false;
    }
    setIsChecking(true);
    let answer: boolean;
    try {
      answer = await isOnlineNow();
    } catch {
      answer = engineOnline();
    }
    // The mode may have been switched on while the probes ran.
    if (modeRef.current) answer = false;
    setIsOnline(answer);
    setIsChecking(false);
    return answer;
  }, []);

  // At mount and on every change of the mode: the flag is copied out and, when the mode is
  // off, the server checked.
  useEffect(() => {
    modeRef.current = testOfflineMode;
    setForcedOffline(testOfflineMode);
    if (testOfflineMode) {
      setIsOnline(false);
      setIsChecking(false);
    } else {
      void recheck();
    }
  }, [testOfflineMode, recheck]);

  // And a check of its own beside the events (in forced mode it answers offline without
  // asking); the two checks may overlap and the later answer wins.
  useEffect(() => {
    void recheck();
    return subscribeConnectivity((online) => {
      if (modeRef.current) return;
      setIsOnline(online);
      setIsChecking(false);
    });
  }, [testOfflineMode, recheck]);

  // The engine's own flag decides whether a retry is worth scheduling.
  useEffect(() => {
    const follow = () => setEngineSaysOnline(engineOnline());
    window.addEventListener("online", follow);
    window.addEventListener("offline", follow);
    return () => {
      window.removeEventListener("online", follow);
      window.removeEventListener("offline", follow);
    };
  }, []);

  // One retry per change: a failed retry leaves the three inputs as they were.
  useEffect(() => {
    if (testOfflineMode || isOnline || !engineSaysOnline) return undefined;
    const timer = setTimeout(() => void recheck(), RETRY_DELAY_MS);
    return () => clearTimeout(timer);
  }, [testOfflineMode, isOnline, engineSaysOnline, recheck]);

  const toggleTestOfflineMode = useCallback(() => {
    setTestOfflineMode((current) => {
      const next = !current;
      storeForcedOffline(next);
      return next;
    });
  }, []);

  const value = useMemo<NetworkState>(
    () => ({ isOnline, isChecking, testOfflineMode, toggleTestOfflineMode, recheck }),
    [isOnline, isChecking, testOfflineMode, toggleTestOfflineMode, recheck],
  );
  return <NetworkContext.Provider value={value}>{children}</NetworkContext.Provider>;
}

export function useNetwork(): NetworkState {
  const state = useContext(NetworkContext);
  if (!state) throw new Error("useNetwork deve ser usado dentro de NetworkProvider");
  return state;
}
