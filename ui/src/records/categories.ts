// The category tree and its readings.
import { type Maybe, readList, readText, type UnknownMembers } from "./read";
import { productCategoryIds, type ProductRecord } from "./product";

export interface CategoryNameBlock extends UnknownMembers {
  nome?: Maybe<string>;
  categoria?: Maybe<string>;
}

export interface CategoryNode extends UnknownMembers {
  id_categoria?: Maybe<number | string>;
  categoria?: Maybe<string>;
  traducoes?: Maybe<{
    english?: Maybe<CategoryNameBlock>;
    spanish?: Maybe<CategoryNameBlock>;
    portuguese?: Maybe<CategoryNameBlock>;
    [member: string]: unknown;
  }>;
  children?: Maybe<CategoryNode[]>;
}

/** Category ids compare as texts. */
export function categoryId(node: CategoryNode): string {
  return readText(node.id_categoria);
}

export function categoryChildren(node: CategoryNode): CategoryNode[] {
  return readList<CategoryNode>(node.children).filter(
    (child) => child !== null && typeof child === "object",
  );
}

/** Ids of the node and all its descendants. */
export function categorySubtreeIds(node: CategoryNode): Set<string> {
  const ids = new Set<string>();
  const pending: CategoryNode[] = [node];
  while (pending.length > 0) {
    const current = pending.pop()!;
    const id = categoryId(current);
    if (id !== "") ids.add(id);
    pending.push(...categoryChildren(current));
  }
  return ids;
}

/** The node with the given id anywhere in the tree, depth first in tree order. */
export function findCategory(nodes: CategoryNode[], id: string): CategoryNode | null {
  const wanted = id.trim();
  for (const node of nodes) {
    if (!node || typeof node !== "object") continue;
    if (categoryId(node) === wanted) return node;
    const found = findCategory(categoryChildren(node), wanted);
    if (found) return found;
  }
  return null;
}

/** A product belongs to a category when one of its category ids lies in that subtree. */
export function productInCategory(product: ProductRecord, subtree: Set<string>): boolean {
  return productCategoryIds(product).some((id) => subtree.has(id));
}
