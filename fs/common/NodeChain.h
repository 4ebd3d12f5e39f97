// The readers' own singly linked lists (folder nodes, queues, name lists):
// nodes with a `next` member, kept with a head and a tail pointer.
#pragma once

#include "disk/NodeChain.h"

// Puts the node at the end of the list; the node's `next` is left as it is.
template<class Node>
void AppendToChain(Node *&head, Node *&tail, Node *node)
{
    AppendNode(head, tail, node);
}

// Frees every node (after `release`, when given, has freed what the node
// owns) and empties the list.
template<class Node, class Release>
void FreeChain(Node *&head, Node *&tail, Release release)
{
    for (Node *n = head; n; n = n->next)
        release(n);
    FreeNodeChain(head);
    tail = nullptr;
}

template<class Node>
void FreeChain(Node *&head, Node *&tail)
{
    FreeNodeChain(head);
    tail = nullptr;
}

// Frees every node with the name it owns (new[]) and empties the list.
template<class Node>
void FreeNamedChain(Node *&head, Node *&tail)
{
    FreeChain(head, tail, [](Node *n) { delete[] n->name; });
}
