/*
 * Draws children through a mask made from a separate stencil node, and passes the lifecycle calls
 * on to that node. visit() first settles whether clipping applies, then saves the GL stencil
 * state, marks one bit plane by drawing the stencil node, and visits the children with a test on
 * that plane and all lower ones. s_layer is shared by all clipping nodes and tells a nested visit
 * which plane comes next, so each clipped visit must set it back. Two scoped helpers restore what
 * is borrowed: the GL stencil state and the nodes' shader programs.
 */
#include "engine/render/clipping_node.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/gl/gl.h"
#include "engine/gl/gl_caps.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/shader_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/matrix_stack.h"

#include <algorithm>
#include <vector>

namespace eng {

namespace {

// ES 2 knows only GL_STENCIL_BITS. On ES 3 the stencil attachment itself is asked, the query
// later GL versions keep (desktop core profiles dropped GL_STENCIL_BITS); Mesa answers both.
int currentStencilBits() {
    if (!GLCaps::get().isES3()) {
        GLint bits = 0;
        glGetIntegerv(GL_STENCIL_BITS, &bits);
        return bits;
    }
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    // The default framebuffer calls its stencil buffer GL_STENCIL, a framebuffer object
    // GL_STENCIL_ATTACHMENT; the wrong name is a GL error.
    const GLenum attachment = framebuffer == 0 ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
    GLint type = GL_NONE;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    // Asking the size of an attachment that does not exist is a GL error, so this must return
    // first.
    if (type == GL_NONE) {
        return 0;
    }
    GLint bits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &bits);
    return bits;
}

// The stencil state a clipping node changes, put back exactly after its visit, so code
// around it (and enclosing clipping nodes) keeps its own.
class SavedStencilState {
public:
    SavedStencilState() {
        m_enabled = glIsEnabled(GL_STENCIL_TEST);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &m_writeMask);
        glGetIntegerv(GL_STENCIL_FUNC, &m_func);
        glGetIntegerv(GL_STENCIL_REF, &m_ref);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &m_valueMask);
        glGetIntegerv(GL_STENCIL_FAIL, &m_fail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &m_passDepthFail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &m_passDepthPass);
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &m_clearValue);
    }
    ~SavedStencilState() {
        // The masks are read as signed integers; the cast brings the bits back, so a mask read as
        // -1 is 0xffffffff again.
        glStencilMask(static_cast<GLuint>(m_writeMask));
        glStencilFunc(static_cast<GLenum>(m_func), m_ref, static_cast<GLuint>(m_valueMask));
        glStencilOp(static_cast<GLenum>(m_fail), static_cast<GLenum>(m_passDepthFail),
                    static_cast<GLenum>(m_passDepthPass));
        glClearStencil(m_clearValue);
        if (m_enabled) {
            glEnable(GL_STENCIL_TEST);
        } else {
            glDisable(GL_STENCIL_TEST);
        }
    }
    SavedStencilState(const SavedStencilState&) = delete;
    SavedStencilState& operator=(const SavedStencilState&) = delete;

private:
    GLboolean m_enabled = GL_FALSE;
    GLint m_writeMask = 0;
    GLint m_func = GL_ALWAYS;
    GLint m_ref = 0;
    GLint m_valueMask = 0;
    GLint m_fail = GL_KEEP;
    GLint m_passDepthFail = GL_KEEP;
    GLint m_passDepthPass = GL_KEEP;
    GLint m_clearValue = 0;
};

// Gives every node of the subtree that draws with `from` the program `to`, and each its own
// program back when it goes.
class ProgramSwap {
public:
    // The whole subtree is collected before any program changes. Each node is retained, so one
    // that leaves the tree during the visit is still valid when the destructor restores it.
    ProgramSwap(Node* root, GLProgram* from, GLProgram* to) : m_from(from) {
        collect(root);
        for (Node* node : m_swapped) {
            node->retain();
            node->setShaderProgram(to);
        }
    }
    ~ProgramSwap() {
        for (Node* node : m_swapped) {
            node->setShaderProgram(m_from);
            node->release();
        }
    }
    ProgramSwap(const ProgramSwap&) = delete;
    ProgramSwap& operator=(const ProgramSwap&) = delete;

private:
    // Walks children only. The stencil node of a clipping node inside the subtree is not a child,
    // so it is not collected here.
    void collect(Node* node) {
        if (node->getShaderProgram() == m_from) {
            m_swapped.push_back(node);
        }
        for (Object* child : node->getChildren()->items()) {
            collect(static_cast<Node*>(child));
        }
    }

    GLProgram* m_from;
    std::vector<Node*> m_swapped;
};

} // namespace

int ClippingNode::s_layer = -1;

ClippingNode* ClippingNode::create() {
    return eng::create<ClippingNode>();
}

ClippingNode* ClippingNode::create(Node* stencil) {
    return eng::create<ClippingNode>(stencil);
}

ClippingNode::~ClippingNode() {
    safeRelease(m_stencil);
}

bool ClippingNode::init() {
    return init(nullptr);
}

bool ClippingNode::init(Node* stencil) {
    if (!Node::init()) {
        return false;
    }
    // With a null stencil this returns at once, since m_stencil is still null.
    setStencil(stencil);
    return true;
}

// On a running node the old stencil gets its exit calls before assignRetained() can drop its last
// reference, and the new one enters once it is held. On a node that is not running only the
// reference changes, and onEnter() does the rest later.
void ClippingNode::setStencil(Node* stencil) {
    if (stencil == m_stencil) {
        return;
    }
    if (m_stencil && isRunning()) {
        m_stencil->onExitTransitionDidStart();
        m_stencil->onExit();
    }
    assignRetained(m_stencil, stencil);
    if (m_stencil && isRunning()) {
        m_stencil->onEnter();
        m_stencil->onEnterTransitionDidFinish();
    }
}

void ClippingNode::setAlphaThreshold(float threshold) {
    m_alphaThreshold = std::clamp(threshold, 0.0f, 1.0f);
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (m_stencil) {
        m_stencil->onEnter();
    }
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (m_stencil) {
        m_stencil->onEnterTransitionDidFinish();
    }
}

// Leaving mirrors entering: here and in onExit() the stencil goes first, then the node itself.
void ClippingNode::onExitTransitionDidStart() {
    if (m_stencil) {
        m_stencil->onExitTransitionDidStart();
    }
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (m_stencil) {
        m_stencil->onExit();
    }
    Node::onExit();
}

void ClippingNode::cleanup() {
    if (m_stencil) {
        m_stencil->cleanup();
    }
    Node::cleanup();
}

// The flag is never reset and serves both reasons, so a node that has logged one will not log the
// other.
void ClippingNode::reportUnclipped(const char* why) {
    if (!m_reportedUnclipped) {
        log("ClippingNode: %s, children drawn unclipped", why);
        m_reportedUnclipped = true;
    }
}

void ClippingNode::visit() {
    ENG_ASSERT_MAIN_THREAD();
    if (!isVisible()) {
        return;
    }
    // The null renderer has no stencil to ask: visited, nothing drawn.
    if (!Director::getInstance()->getFrameRenderer()) {
        Node::visit();
        return;
    }
    if (!m_stencil || !m_stencil->isVisible()) {
        if (m_inverted) {
            Node::visit();
        }
        return;
    }
    // Asked on every visit, because the bound framebuffer can differ from one visit to the next.
    const int bits = currentStencilBits();
    const int layer = s_layer + 1;
    if (bits == 0) {
        reportUnclipped("the target has no stencil bits");
        Node::visit();
        return;
    }
    // With 8 bits, layers 0 to 7 have a plane each; a ninth nested level would be layer 8 and has
    // none.
    if (layer >= bits) {
        reportUnclipped("nested deeper than the target has stencil bits");
        Node::visit();
        return;
    }

    // For example, at layer 2 the plane is 1 << 2 = 4 and the planes are (4 << 1) - 1 = 7, which
    // is bits 0, 1 and 2.
    const GLuint plane = 1u << layer;
    // This plane and those of the enclosing clipping nodes.
    const GLuint planes = (plane << 1) - 1;
    // Must come before the first stencil call below. Its destructor runs on return, so an
    // enclosing clipping node goes on with its own test for its remaining children.
    SavedStencilState saved;
    s_layer = layer;
    glEnable(GL_STENCIL_TEST);

    // The clear and the stencil's draw write this plane only.
    glStencilMask(plane);
    // Normally the plane starts empty and drawing marks it; inverted, it starts full and drawing
    // wipes it.
    glClearStencil(m_inverted ? 0xff : 0);
    glClear(GL_STENCIL_BUFFER_BIT);
    // NEVER: no stencil fragment reaches colour; each one that survives the shader marks the
    // plane through the fail operation.
    glStencilFunc(GL_NEVER, static_cast<GLint>(plane), plane);
    // GL_REPLACE writes the reference value, which is the plane's own bit (4 at layer 2), so it
    // marks; GL_ZERO unmarks.
    glStencilOp(m_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    MatrixStack& modelView = matrixStack(MatrixMode::ModelView);
    // The stencil node is no child, so this node's transform is applied for it here. The pop takes
    // it off again before Node::visit() draws the children.
    modelView.push();
    transform();
    drawStencil();
    modelView.pop();

    // At layer 2 a fragment passes when (stencil & 7) == 7, so it must lie inside all three clips.
    // GL_KEEP stops the children from changing the marks.
    glStencilFunc(GL_EQUAL, static_cast<GLint>(planes), planes);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    Node::visit();

    // Back to the enclosing layer. The next sibling clipping node takes the same plane again and
    // clears it first.
    s_layer = layer - 1;
}

void ClippingNode::drawStencil() {
    ShaderCache* cache = ShaderCache::getInstance();
    GLProgram* alphaTest = cache->programForKey(kShaderPositionTextureColorAlphaTest);
    GLProgram* standard = cache->programForKey(kShaderPositionTextureColor);
    // If either program is missing the threshold is ignored, and the stencil counts wherever it
    // draws.
    if (m_alphaThreshold >= 1 || !alphaTest || !standard) {
        m_stencil->visit();
        return;
    }
    // A uniform is set on the program in use, so this has to come before the threshold is set.
    alphaTest->use();
    alphaTest->setUniformLocationWith1f(alphaTest->getUniformLocation("E_alpha_value"),
                                        m_alphaThreshold);
    // Lives until the function returns, so the programs are back before the children are drawn,
    // even if they share nodes' programs.
    ProgramSwap swap(m_stencil, standard, alphaTest);
    m_stencil->visit();
}

} // namespace eng
