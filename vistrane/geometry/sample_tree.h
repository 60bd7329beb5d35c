#pragma once

#include <vistrane/geometry/numeric/cone.h>
#include <vistrane/geometry/numeric/zonotope.h>
#include <vistrane/geometry/range.h>
#include <vistrane/geometry/sample_list.h>

#include <memory>

/// What is known about a curve over one range of its parameter.
struct XoGeSampleNodeData {
    XoGeRange range;
    /// Holds the curve over the range. Empty until `hasRegion`.
    NmZonotope region;
    /// Holds the tangents. It may have generators although `hasCone` is false: some tangents then point backwards.
    NmCone cone;
    bool hasRegion = false;
    bool hasCone = false;
    /// The run of records in the sample list that covers the range, and the record at the range's middle.
    int firstSample = XoGeSampleList::none;
    int lastSample = XoGeSampleList::none;
    int midSample = XoGeSampleList::none;

    /// The templates for the children: half the range and its samples, and nothing computed yet.
    XoGeSampleNodeData leftHalf() const;
    XoGeSampleNodeData rightHalf() const;
};

/// A node of a sample tree. Copies and assignments leave the children out.
struct XoGeSampleNode : XoGeSampleNodeData {
    XoGeSampleNode() = default;
    explicit XoGeSampleNode(const XoGeSampleNodeData& data) : XoGeSampleNodeData(data) {}
    XoGeSampleNode(const XoGeSampleNode& other) : XoGeSampleNodeData(other) {}
    XoGeSampleNode& operator=(const XoGeSampleNode& other) {
        XoGeSampleNodeData::operator=(other);
        return *this;
    }

    std::unique_ptr<XoGeSampleNode> left;
    std::unique_ptr<XoGeSampleNode> right;
};

/// A binary tree of ever smaller ranges of a curve, grown where a search needs to look closer. Nodes never move.
class XoGeSampleTree {
public:
    explicit XoGeSampleTree(const XoGeSampleNodeData& root);

    XoGeSampleNode* root() const { return m_root.get(); }
    /// The node on which a search is working.
    XoGeSampleNode* cursorNode() const { return m_cursor; }
    void copyCursorNode(XoGeSampleNodeData& node) const { node = *m_cursor; }
    void storeCursorNode(const XoGeSampleNodeData& node) { *m_cursor = XoGeSampleNode(node); }

    bool hasLeft() const { return m_cursor->left != nullptr; }
    bool hasRight() const { return m_cursor->right != nullptr; }
    void goLeft() { m_cursor = m_cursor->left.get(); }
    void goRight() { m_cursor = m_cursor->right.get(); }
    void setCursor(XoGeSampleNode* node) { m_cursor = node; }
    void resetCursor() { m_cursor = root(); }

    /// The new child of the cursor's node becomes the cursor.
    void addLeft(const XoGeSampleNodeData& node) { add(m_cursor->left, node); }
    void addRight(const XoGeSampleNodeData& node) { add(m_cursor->right, node); }

    /// Maps every region by x -> `linear` x + `offset`, and every cone by `linear`.
    void transformBy(const NmMatrix& linear, const NmVector& offset);

private:
    void add(std::unique_ptr<XoGeSampleNode>& place, const XoGeSampleNodeData& node);

    std::unique_ptr<XoGeSampleNode> m_root;
    XoGeSampleNode* m_cursor = nullptr;
};
