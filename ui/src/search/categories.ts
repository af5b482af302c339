// The category tree as the category filter and the panel see it.
import { categoryChildren, categoryId, type CategoryNode } from "../records/categories";
import { readList } from "../records/read";
import type { CategoryIndex } from "./matching";

function nodesOf(tree: unknown): CategoryNode[] {
  return readList<CategoryNode>(tree).filter((node) => node !== null && typeof node === "object");
}

/** Every category id → that id and the ids of all its descendants. */
export function buildCategoryIndex(tree: readonly CategoryNode[] | null | undefined): CategoryIndex {
  const index = new Map<string, Set<string>>();
  // Returns the ids of the subtree so each parent gathers its children's sets.
  const visit = (node: CategoryNode, path: Set<CategoryNode>): Set<string> => {
    const ids = new Set<string>();
    const id = categoryId(node);
    if (id) ids.add(id);
    if (!path.has(node)) {
      path.add(node);
      for (const child of categoryChildren(node)) for (const childId of visit(child, path)) ids.add(childId);
      path.delete(node);
    }
    if (id) {
      const known = index.get(id);
      if (known) for (const childId of ids) known.add(childId);
      else index.set(id, new Set(ids));
    }
    return ids;
  };
  for (const node of nodesOf(tree)) visit(node, new Set());
  return index;
}

/**
 * The tree cut down to the categories some product names, and the nodes above them.
 * A node left without children has no children list.
 */
export function pruneCategoryTree(
  tree: readonly CategoryNode[] | null | undefined,
  usedIds: ReadonlySet<string>,
): CategoryNode[] {
  const prune = (nodes: CategoryNode[], path: Set<CategoryNode>): CategoryNode[] => {
    const kept: CategoryNode[] = [];
    for (const node of nodes) {
      if (path.has(node)) continue;
      path.add(node);
      const children = prune(categoryChildren(node), path);
      path.delete(node);
      if (children.length === 0 && !usedIds.has(categoryId(node))) continue;
      const copy: CategoryNode = { ...node };
      if (children.length > 0) copy.children = children;
      else delete copy.children;
      kept.push(copy);
    }
    return kept;
  };
  return prune(nodesOf(tree), new Set());
}

/** Whether a node with this id is in the tree. */
export function treeHasCategory(tree: readonly CategoryNode[], id: string): boolean {
  const wanted = id.trim();
  const pending = [...tree];
  while (pending.length > 0) {
    const node = pending.pop()!;
    if (categoryId(node) === wanted) return true;
    pending.push(...categoryChildren(node));
  }
  return false;
}
