import { useEffect, useState } from "react";

/** Wide layout from this width: side bar instead of the drawer, one-row top bar. */
export const WIDE_LAYOUT_MIN = 1024;

export function useWindowWidth(): number {
  const [width, setWidth] = useState(() => (typeof window === "undefined" ? WIDE_LAYOUT_MIN : window.innerWidth));
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return width;
}
