#pragma once
// A two-level array held in one block: `rows` rows of `columns` entries each,
// row after row. The per-pipe-and-step arrays of the model ([P][T+1]) and the
// per-node-and-step arrays ([N][T]) use it, so that a pipe's time series is
// contiguous, the whole array is one allocation, and a row is a view into it.
//
// a[row] is a std::span over that row; a[row][column] is one entry. New entries
// are value-initialised (zero for the record types); resizing keeps the entries
// that remain at their (row, column).
//
// The block of a freshly sized array comes zeroed from the system (calloc), so
// its pages cost neither time nor memory until they are first written: the
// per-step arrays of a large network that a command sizes but does not fill
// (a conversion sizing the run's arrays) stay cheap.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvane::model {

// An allocator whose blocks are zeroed when they are handed out, so that a
// value-initialised element (all zero bytes for the record types) needs no
// writing. Only for types whose value-initialised state is all zero bytes.
template <class T>
struct ZeroedAllocator {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    using value_type = T;

    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {} // NOLINT: rebinding

    T* allocate(std::size_t n) {
        if (n == 0) return nullptr;
        void* p = std::calloc(n, sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    // Value-initialisation: the zero bytes of the block are the element.
    template <class U>
    void construct(U*) noexcept {}
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};

// The rows a per-pipe or per-node array is given room for when it is sized
// for `rows`: an eighth more, so that the network edits that add pipes or
// nodes (splits, joins, new nodes) grow within the room instead of copying
// every array of the model. The room is never written, so it costs address
// space, not memory.
constexpr std::size_t withEditRoom(std::size_t rows) noexcept { return rows + rows / 8 + 16; }

// A vector of one entry per pipe or node sized to `rows`, with that room.
template <class V>
void resizeWithEditRoom(V& v, std::size_t rows) {
    if (v.capacity() < rows) v.reserve(withEditRoom(rows));
    v.resize(rows);
}

template <class T>
class PipeStepArray {
public:
    // The block: row after row.
    using Storage = std::vector<T, ZeroedAllocator<T>>;

    PipeStepArray() = default;
    PipeStepArray(std::size_t rows, std::size_t columns) { assign(rows, columns); }

    // Rows (pipes or nodes) and entries per row (steps).
    std::size_t size() const noexcept { return m_rows; }
    std::size_t columns() const noexcept { return m_columns; }
    bool empty() const noexcept { return m_rows == 0; }

    std::span<T> operator[](std::size_t row) noexcept { return {m_data.data() + row * m_columns, m_columns}; }
    std::span<const T> operator[](std::size_t row) const noexcept {
        return {m_data.data() + row * m_columns, m_columns};
    }
    // Bounds-checked access; throws std::out_of_range.
    T& at(std::size_t row, std::size_t column) {
        check(row, column);
        return m_data[row * m_columns + column];
    }
    const T& at(std::size_t row, std::size_t column) const {
        check(row, column);
        return m_data[row * m_columns + column];
    }
    // Every entry, row after row.
    std::span<T> all() noexcept { return {m_data.data(), m_data.size()}; }
    std::span<const T> all() const noexcept { return {m_data.data(), m_data.size()}; }

    // Discards the content: `rows` x `columns` value-initialised entries.
    // The block has room for more rows (withEditRoom).
    void assign(std::size_t rows, std::size_t columns) {
        Storage fresh;
        fresh.reserve(withEditRoom(rows) * columns);
        fresh.resize(rows * columns);
        m_data.swap(fresh);
        m_rows = rows;
        m_columns = columns;
    }

    // Takes `flat` (rows x columns entries, row after row) as the content.
    void assignRows(Storage&& flat, std::size_t rows, std::size_t columns) {
        if (flat.size() != rows * columns) throw std::length_error("PipeStepArray: entries do not fill the rows");
        m_data = std::move(flat);
        m_rows = rows;
        m_columns = columns;
    }

    // Keeps the entries that remain; new ones are value-initialised. When only
    // the row count changes the block grows in place (amortised), so adding
    // rows one at a time stays linear.
    void resize(std::size_t rows, std::size_t columns) {
        if (columns == m_columns) {
            const std::size_t before = m_data.size();
            m_data.resize(rows * columns);
            // Growth within the capacity reuses memory that may hold entries
            // cut off earlier: the new entries are zeroed explicitly.
            if (m_data.size() > before)
                std::memset(static_cast<void*>(m_data.data() + before), 0, (m_data.size() - before) * sizeof(T));
            m_rows = rows;
            return;
        }
        PipeStepArray<T> grown(rows, columns);
        const std::size_t keepRows = std::min(rows, m_rows);
        const std::size_t keepColumns = std::min(columns, m_columns);
        for (std::size_t r = 0; r < keepRows; ++r)
            std::copy_n((*this)[r].begin(), keepColumns, grown[r].begin());
        swap(grown);
    }

    // Frees the storage.
    // Makes room for `rows` rows of the present width, so that a later
    // resize to at most that many rows allocates nothing.
    void reserveRows(std::size_t rows) { m_data.reserve(rows * m_columns); }
    std::size_t capacityRows() const noexcept { return m_columns == 0 ? 0 : m_data.capacity() / m_columns; }

    void clear() noexcept {
        Storage().swap(m_data);
        m_rows = 0;
        m_columns = 0;
    }

    void swap(PipeStepArray& other) noexcept {
        m_data.swap(other.m_data);
        std::swap(m_rows, other.m_rows);
        std::swap(m_columns, other.m_columns);
    }

    // Iteration over the rows, each a std::span.
    template <class Owner, class Row>
    class RowIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Row;
        RowIterator() = default;
        RowIterator(Owner* owner, std::size_t row) : m_owner(owner), m_row(row) {}
        Row operator*() const { return (*m_owner)[m_row]; }
        RowIterator& operator++() {
            ++m_row;
            return *this;
        }
        RowIterator operator++(int) {
            RowIterator old = *this;
            ++m_row;
            return old;
        }
        bool operator==(const RowIterator& o) const { return m_row == o.m_row; }

    private:
        Owner* m_owner = nullptr;
        std::size_t m_row = 0;
    };
    using iterator = RowIterator<PipeStepArray, std::span<T>>;
    using const_iterator = RowIterator<const PipeStepArray, std::span<const T>>;
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, m_rows}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_rows}; }

private:
    void check(std::size_t row, std::size_t column) const {
        if (row >= m_rows || column >= m_columns) throw std::out_of_range("PipeStepArray index out of range");
    }

    Storage m_data;
    std::size_t m_rows = 0;
    std::size_t m_columns = 0;
};

} // namespace corvane::model
