#pragma once

namespace lang {

template <class K, class V, class H>
Hashtable<K, V, H>::Table::~Table() {
    if (!m_table)
        return;
    for (int i = 0; i < m_cap; ++i) {
        HashtablePair<K, V>* pair = m_table[i].next;
        while (pair) {
            HashtablePair<K, V>* next = pair->next;
            delete pair;
            pair = next;
        }
    }
    delete[] m_table;
}

template <class K, class V, class H>
HashtablePair<K, V>* Hashtable<K, V, H>::Table::release() {
    Pair* table = m_table;
    m_table = nullptr;
    return table;
}

template <class K, class V, class H>
Hashtable<K, V, H>::Hashtable() : m_defaultValue() {
    defaults();
}

template <class K, class V, class H>
Hashtable<K, V, H>::~Hashtable() {
    Table old{m_table, m_cap};
}

template <class K, class V, class H>
Hashtable<K, V, H>& Hashtable<K, V, H>::operator=(const Hashtable& other) {
    if (&other == this)
        return *this;
    Table copy{other.m_count > 0 ? copyEntries(other.m_table, other.m_cap, other.m_cap) : nullptr, other.m_cap};
    { Table old{m_table, m_cap}; }
    defaults();
    if (copy.m_table) {
        m_cap = other.m_cap;
        m_table = copy.release();
        m_loadFactor = other.m_loadFactor;
        m_count = other.m_count;
        m_limit = other.m_limit;
        m_defaultValue = other.m_defaultValue;
    }
    return *this;
}

template <class K, class V, class H>
V& Hashtable<K, V, H>::operator[](const K& key) {
    // Tested before the lookup, so a present key at the threshold grows too.
    if (m_count + 1 >= m_limit)
        grow();
    Pair* pair = getPair(m_table, m_cap, key);
    if (!pair->used) {
        pair->used = true;
        ++m_count;
    }
    return pair->value;
}

template <class K, class V, class H>
const V& Hashtable<K, V, H>::get(const K& key) const {
    if (m_cap > 0) {
        // The vacant pair is linked as an insertion would link it, since later
        // insertions reuse it, but nothing is copied into it: vacant pairs are
        // never read.
        const Pair* pair = findPair(m_table, m_cap, key);
        if (pair->used)
            return pair->value;
    }
    return m_defaultValue;
}

template <class K, class V, class H>
bool Hashtable<K, V, H>::containsKey(const K& key) const {
    if (m_count <= 0)
        return false;
    for (const Pair* pair = head(m_table, m_cap, key); pair; pair = pair->next) {
        if (pair->used && pair->key == key)
            return true;
    }
    return false;
}

template <class K, class V, class H>
void Hashtable<K, V, H>::remove(const K& key) {
    if (!m_table)
        return;
    Pair* previous = nullptr;
    for (Pair* pair = head(m_table, m_cap, key); pair; previous = pair, pair = pair->next) {
        if (pair->used && pair->key == key) {
            vacate(pair);
            // A head belongs to the bucket array and stays there, vacant.
            if (previous) {
                previous->next = pair->next;
                delete pair;
            }
            return;
        }
    }
}

template <class K, class V, class H>
void Hashtable<K, V, H>::clear() {
    for (int i = 0; i < m_cap; ++i) {
        for (Pair* pair = &m_table[i]; pair; pair = pair->next) {
            if (pair->used)
                vacate(pair);
        }
    }
}

template <class K, class V, class H>
void Hashtable<K, V, H>::defaults() {
    m_loadFactor = 0.75f;
    m_cap = 0;
    m_table = nullptr;
    m_count = 0;
    m_limit = 0;
    m_defaultValue = V();
}

template <class K, class V, class H>
void Hashtable<K, V, H>::grow() {
    int cap = Hashtable_getLargerInt(m_cap);
    // The old array stays whole until the new one is complete, so a failed
    // allocation or copy leaves the table unchanged.
    Pair* table = copyEntries(m_table, m_cap, cap);
    { Table old{m_table, m_cap}; }
    m_table = table;
    m_cap = cap;
    m_limit = static_cast<int>(static_cast<float>(cap) * m_loadFactor);
}

template <class K, class V, class H>
void Hashtable<K, V, H>::vacate(Pair* pair) {
    pair->used = false;
    pair->value = V();
    pair->key = K();
    --m_count;
}

template <class K, class V, class H>
HashtablePair<K, V>* Hashtable<K, V, H>::getPair(Pair* table, int cap, const K& key) const {
    Pair* pair = findPair(table, cap, key);
    if (!pair->used) {
        pair->key = key;
        pair->value = m_defaultValue;
    }
    return pair;
}

template <class K, class V, class H>
HashtablePair<K, V>* Hashtable<K, V, H>::findPair(Pair* table, int cap, const K& key) {
    Pair* first = head(table, cap, key);
    Pair* vacant = nullptr;
    for (Pair* pair = first; pair; pair = pair->next) {
        if (!pair->used)
            vacant = pair;
        else if (pair->key == key)
            return pair;
    }
    if (!vacant) {
        vacant = new Pair();
        vacant->next = first->next;
        first->next = vacant;
    }
    return vacant;
}

template <class K, class V, class H>
HashtablePair<K, V>* Hashtable<K, V, H>::copyEntries(const Pair* table, int cap, int newCap) const {
    Table fresh{new Pair[newCap], newCap};
    for (int i = 0; i < cap; ++i) {
        for (const Pair* pair = &table[i]; pair; pair = pair->next) {
            if (!pair->used)
                continue;
            Pair* copy = getPair(fresh.m_table, newCap, pair->key);
            copy->value = pair->value;
            copy->used = true;
        }
    }
    return fresh.release();
}

template <class K, class V, class H>
HashtablePair<K, V>* Hashtable<K, V, H>::head(Pair* table, int cap, const K& key) {
    return &table[(H()(key) & 0x7FFFFFFF) % cap];
}

template <class K, class V>
void HashtableIterator<K, V>::next() {
    do {
        if (m_pair && m_pair->next)
            m_pair = m_pair->next;
        else if (m_index >= m_last) {
            m_pair = nullptr;
            return;
        } else {
            m_pair = &m_table[++m_index];
        }
    } while (!m_pair->used);
}

} // namespace lang
