// Singly linked lists of nodes allocated with new and linked by `next`.
#pragma once

// Deletes every node from `head` on and empties the list.
template<class Node>
void FreeNodeChain(Node *&head)
{
    while (head) {
        Node *next = head->next;
        delete head;
        head = next;
    }
}

// Links `node` after `tail` (or as the head of an empty list) and makes it the tail.
template<class Node>
Node *AppendNode(Node *&head, Node *&tail, Node *node)
{
    (tail ? tail->next : head) = node;
    tail = node;
    return node;
}
