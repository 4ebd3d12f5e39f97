// The readers' own singly linked lists (folder nodes, queues, name lists):
// nodes with a `next` member, kept with a head and a tail pointer.
#pragma once

// Puts the node at the end of the list; the node's `next` is left as it is.
template<class Node>
void AppendToChain(Node *&head, Node *&tail, Node *node)
{
    if (tail)
        tail->next = node;
    else
        head = node;
    tail = node;
}

// Frees every node with the name it owns (new[]) and empties the list.
template<class Node>
void FreeNamedChain(Node *&head, Node *&tail)
{
    Node *n = head;
    while (n) {
        Node *next = n->next;
        delete[] n->name;
        delete n;
        n = next;
    }
    head = tail = nullptr;
}
