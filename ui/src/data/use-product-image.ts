// The address every product picture of the UI shows: the cached file when there is one,
// else the server's address when the network may be used, else nothing.
import { useEffect, useMemo, useState } from "react";
import { mainImageAddress, type ProductRecord } from "../records/product";
import { readText } from "../records/read";
import { isCatalogSyncRunning } from "./catalog-sync";
import { isBlobAddress, isProductImageReference, knownProductImage, resolveProductImage } from "./image-cache";
import { useNetwork } from "./network-provider";

function initialImage(product: ProductRecord, forcedOffline: boolean): string | null {
  const local = readText(product.image_local);
  if (isProductImageReference(local)) return null;
  if (local !== "" && !isBlobAddress(local)) return local;
  if (forcedOffline) return null;
  return mainImageAddress(product);
}

export function useProductImage(companyId: unknown, product: ProductRecord): string | null {
  const { testOfflineMode } = useNetwork();
  // A picture found before (the same product shown again) is there from the first render.
  const [address, setAddress] = useState<string | null>(
    () => knownProductImage(companyId, product.id) ?? initialImage(product, testOfflineMode),
  );
  const local = product.image_local;
  // The effect follows the picture list by content, not by the array's identity.
  const imagesKey = useMemo(() => JSON.stringify(product.produtos_imagens ?? null), [product.produtos_imagens]);
  const hasCompany = companyId !== null && companyId !== undefined && companyId !== "";

  useEffect(() => {
    let current = true;
    const initial = initialImage(product, testOfflineMode);
    if (!hasCompany || (isCatalogSyncRunning() && !testOfflineMode && !isProductImageReference(local))) {
      // During a download run the cache is not consulted.
      setAddress(initial);
      return undefined;
    }
    void resolveProductImage(companyId, product).then((found) => {
      if (!current) return;
      if (found) {
        setAddress(found);
        return;
      }
      if (testOfflineMode) {
        setAddress((previous) => (isBlobAddress(previous) ? previous : null));
        return;
      }
      const text = readText(local);
      const fallbackLocal = text !== "" && !isBlobAddress(text) && !isProductImageReference(text) ? text : null;
      setAddress(mainImageAddress(product) ?? fallbackLocal);
    });
    return () => {
      current = false;
    };
    // A product object replaced with the same picture members asks nothing again.
  }, [companyId, product.id, local, imagesKey, testOfflineMode, hasCompany]);

  return address;
}
