#include <vistrane/geometry/sample_tree.h>

namespace {

XoGeSampleNodeData nodeOver(double lower, double upper, int firstSample, int lastSample) {
    XoGeSampleNodeData node;
    node.range.set(lower, upper);
    node.firstSample = firstSample;
    node.lastSample = lastSample;
    return node;
}

void transformSubtree(XoGeSampleNode* node, const NmMatrix& linear, const NmVector& offset) {
    if (!node)
        return;
    if (node->hasRegion) {
        node->region.transformBy(linear);
        node->region.translateBy(offset);
    }
    node->cone.transformBy(linear);
    transformSubtree(node->left.get(), linear, offset);
    transformSubtree(node->right.get(), linear, offset);
}

} // namespace

XoGeSampleNodeData XoGeSampleNodeData::leftHalf() const {
    return nodeOver(range.lower(), (range.lower() + range.upper()) / 2.0, firstSample, midSample);
}

XoGeSampleNodeData XoGeSampleNodeData::rightHalf() const {
    return nodeOver((range.lower() + range.upper()) / 2.0, range.upper(), midSample, lastSample);
}

XoGeSampleTree::XoGeSampleTree(const XoGeSampleNodeData& root) {
    add(m_root, root);
}

void XoGeSampleTree::add(std::unique_ptr<XoGeSampleNode>& place, const XoGeSampleNodeData& node) {
    place.reset(new (XoGeDefaultAllocation, this) XoGeSampleNode(node));
    m_cursor = place.get();
}

void XoGeSampleTree::transformBy(const NmMatrix& linear, const NmVector& offset) {
    transformSubtree(root(), linear, offset);
}
