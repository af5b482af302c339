// Catalogue HTML (descriptions, equivalences, warranty) shown formatted. The catalogue is
// not trusted: scripts, event handlers and script addresses go before anything renders,
// and a link never takes the program's window away from the app; it opens outside.
import DOMPurify from "dompurify";
import { useMemo, type MouseEvent } from "react";
import { openExternal } from "../host/shell";

// Inline styles stay for their formatting, unless they name a script address (an old engine
// would run it from url(...)) or a script expression.
const SCRIPT_IN_STYLE = /(?:java|vb)script\s*:|expression\s*\(/i;
DOMPurify.addHook("uponSanitizeAttribute", (_node, data) => {
  if (data.attrName === "style" && SCRIPT_IN_STYLE.test(data.attrValue)) data.keepAttr = false;
});

/** The HTML profile: formatting and links stay; scripts, handlers and script addresses go. */
export function sanitizeHtml(html: string): string {
  return DOMPurify.sanitize(html, { USE_PROFILES: { html: true }, FORBID_TAGS: ["style", "form", "input", "button", "textarea", "select", "iframe", "object", "embed"] });
}

const OUTSIDE_ADDRESS = /^(https?:|mailto:|tel:)/i;

/** A click on a link inside the rich text: handled here, opened outside when it may be. */
export function openLinkOutside(event: MouseEvent<HTMLElement>): void {
  const anchor = (event.target as Element | null)?.closest?.("a");
  if (!anchor || !event.currentTarget.contains(anchor)) return;
  event.preventDefault();
  const address = anchor.getAttribute("href")?.trim() ?? "";
  if (OUTSIDE_ADDRESS.test(address)) void openExternal(address).catch(() => undefined);
}

export function RichText({ html, className = "" }: { html: string; className?: string }) {
  const clean = useMemo(() => sanitizeHtml(html), [html]);
  return (
    <div
      className={`rich-text text-sm leading-relaxed text-content [&_a]:text-cta [&_a]:underline [&_b]:font-bold [&_li]:ml-5 [&_ol]:list-decimal [&_p+p]:mt-3 [&_strong]:font-bold [&_ul]:list-disc ${className}`}
      onClick={openLinkOutside}
      onAuxClick={openLinkOutside}
      dangerouslySetInnerHTML={{ __html: clean }}
      data-rich-text=""
    />
  );
}
