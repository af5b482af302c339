import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { writeStored } from "../host/local-storage";
import {
  applyFontScaleVariable,
  clampFontScaleIndex,
  DEFAULT_FONT_SCALE_INDEX,
  FONT_SCALE_INDEX_KEY,
  fontScaleOf,
  MAX_FONT_SCALE_INDEX,
  readFontScaleIndex,
} from "./appearance";

export interface FontScaleState {
  scale: number;
  scalePercent: number;
  canDecrease: boolean;
  canIncrease: boolean;
  decrease: () => void;
  increase: () => void;
  reset: () => void;
}

const FontScaleContext = createContext<FontScaleState | null>(null);

export function FontScaleProvider({ children }: { children: ReactNode }) {
  const [index, setIndex] = useState(() => readFontScaleIndex());
  useEffect(() => {
    // Kept at mount too, so a first start leaves the step it showed.
    applyFontScaleVariable(index);
    writeStored(FONT_SCALE_INDEX_KEY, String(index));
  }, [index]);

  const decrease = useCallback(() => setIndex((current) => clampFontScaleIndex(current - 1)), []);
  const increase = useCallback(() => setIndex((current) => clampFontScaleIndex(current + 1)), []);
  const reset = useCallback(() => setIndex(DEFAULT_FONT_SCALE_INDEX), []);

  const value = useMemo<FontScaleState>(() => {
    const scale = fontScaleOf(index);
    return {
      scale,
      scalePercent: Math.round(scale * 100),
      canDecrease: index > 0,
      canIncrease: index < MAX_FONT_SCALE_INDEX,
      decrease,
      increase,
      reset,
    };
  }, [index, decrease, increase, reset]);
  return <FontScaleContext.Provider value={value}>{children}</FontScaleContext.Provider>;
}

export function useFontScale(): FontScaleState {
  const state = useContext(FontScaleContext);
  if (!state) throw new Error("useFontScale deve ser usado dentro de FontScaleProvider");
  return state;
}
