// Shrinks product pictures off the page's thread: decoding and JPEG encoding thousands of
// them would otherwise take the page's thread for most of the export.
import { canShrinkOffscreen, shrinkOffscreen } from "./picture-shrink";

export interface ShrinkRequest {
  id: number;
  bytes: Uint8Array;
  mediaType: string;
}

/** `jpeg` null: not a picture; `unsupported`: this engine's workers cannot draw, shrink in the page. */
export type ShrinkReply = { id: number; jpeg: Uint8Array | null } | { id: number; unsupported: true };

const supported = canShrinkOffscreen();

self.onmessage = async (event: MessageEvent<ShrinkRequest>) => {
  const { id, bytes, mediaType } = event.data;
  if (!supported) {
    self.postMessage({ id, unsupported: true } satisfies ShrinkReply);
    return;
  }
  let jpeg: Uint8Array | null = null;
  try {
    jpeg = await shrinkOffscreen(bytes, mediaType);
  } catch {
    jpeg = null;
  }
  self.postMessage({ id, jpeg } satisfies ShrinkReply, { transfer: jpeg ? [jpeg.buffer as ArrayBuffer] : [] });
};
