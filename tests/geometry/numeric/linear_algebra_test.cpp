/*
 * Covers the numeric vector and matrix types: storage and resizing, linear systems, symmetric
 * eigenvectors and feasibility of bounded equations. The solvers work in place: the right-hand
 * side becomes the solution, and the matrix is used up or replaced by eigenvectors. Tests
 * therefore hand over copies or temporaries and keep the originals, to put the results back into
 * the defining equations.
 */
#include <vistrane/geometry/numeric/matrix.h>

#include <gmock/gmock.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using testing::DoubleNear;
using testing::ElementsAre;

std::vector<double> valuesOf(const NmVector& vector) {
    return {vector.begin(), vector.end()};
}

// Needs at least one row. The first row sets the column count, so later rows must not be shorter.
NmMatrix matrixOf(std::initializer_list<NmVector> rows) {
    NmMatrix matrix(static_cast<int>(rows.size()), rows.begin()->length());
    for (int row = 0; row < matrix.rows(); ++row)
        for (int column = 0; column < matrix.columns(); ++column)
            matrix(row, column) = rows.begin()[row][column];
    return matrix;
}

NmMatrix randomMatrix(int rows, int columns, std::mt19937& random) {
    NmMatrix matrix(rows, columns);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            matrix(row, column) = std::uniform_real_distribution(-1.0, 1.0)(random);
    return matrix;
}

TEST(NmVector, KeepsItsValuesBetweenInlineAndHeapStorage) {
    // Goes from 4 to 5 elements and back, across the border between the two kinds of storage. The
    // copy taken at length 5 must not see the later changes.
    NmVector vector{1.0, 2.0, 3.0, 4.0};
    vector.resize(5);
    vector[4] = 5.0;
    const NmVector copy = vector;
    vector[0] = 9.0;
    vector.resize(4);
    EXPECT_THAT(valuesOf(copy), ElementsAre(1, 2, 3, 4, 5));
    EXPECT_THAT(valuesOf(vector), ElementsAre(9, 2, 3, 4));

    const NmVector& itself = vector;
    vector = itself;
    // Lengths 4 and 5 are added here; the sum has 4 entries and the copy's fifth value is dropped.
    EXPECT_THAT(valuesOf(vector + copy), ElementsAre(10, 4, 6, 8));
}

TEST(NmVector, SettingTheSameLengthZeroesOnlyShortVectors) {
    NmVector four(4, 1.0);
    NmVector five(5, 1.0);
    four.setLength(4);
    five.setLength(5);
    EXPECT_EQ(four.maxAbs(), 0.0);
    // Setting length 5 again keeps the old ones, so callers cannot count on setLength to clear a
    // vector. Changing the length to 6 does clear it.
    EXPECT_TRUE(five.allAtLeast(1.0));
    five.setLength(6);
    EXPECT_EQ(five.maxAbs(), 0.0);
}

TEST(NmMatrix, IgnoresAColumnThatDoesNotFit) {
    NmMatrix matrix(2);
    matrix.setColumn(0, {1.0, 2.0, 3.0});
    matrix.setColumn(2, {1.0, 2.0});
    matrix.setColumn(1, {4.0, 5.0});
    EXPECT_THAT(valuesOf(matrix.getRow(0)), ElementsAre(0, 4));
    EXPECT_THAT(valuesOf(matrix.getRow(1)), ElementsAre(0, 5));
}

TEST(NmMatrix, SolvesSystemsOfEveryShape) {
    std::mt19937 random(1);
    for (int rows = 1; rows <= 6; ++rows) {
        for (int columns = 1; columns <= 6; ++columns) {
            const NmMatrix a = randomMatrix(rows, columns, random);
            const NmVector b = randomMatrix(rows, 1, random).getColumn(0);
            // Goes in as the right-hand side with one entry per row and comes out with one per
            // column.
            NmVector x = b;
            NmVector robust = b;
            ASSERT_TRUE(NmMatrix(a).solve(x, 1e-14));
            NmMatrix(a).solveRobust(robust, 1e-14);

            ASSERT_EQ(x.length(), columns);
            const NmVector residual = a * x - b;
            // With more rows than columns the residual need not vanish; for a least-squares
            // solution it is perpendicular to every column, so residual * a is zero.
            EXPECT_LT((rows > columns ? residual * a : residual).maxAbs(), 1e-9) << rows << " by " << columns;
            EXPECT_LT((robust - x).maxAbs(), 1e-9);
        }
    }
}

TEST(NmMatrix, PicksTheShortestOfManySolutions) {
    NmVector b{3.0};
    // The plane x + y + z = 3 also holds (3, 0, 0), but (1, 1, 1) is nearest to the origin.
    ASSERT_TRUE(matrixOf({{1.0, 1.0, 1.0}}).solve(b, 1e-12));
    EXPECT_THAT(valuesOf(b), ElementsAre(1, 1, 1));

    b = {2.0, 2.0};
    EXPECT_FALSE(matrixOf({{1.0, 1.0}, {1.0, 1.0}}).solve(b, 1e-10));
    // b is not set again after the refused solve, so that call must leave it usable.
    matrixOf({{1.0, 1.0}, {1.0, 1.0}}).solveRobust(b, 1e-10);
    EXPECT_THAT(valuesOf(b), ElementsAre(DoubleNear(1, 1e-14), DoubleNear(1, 1e-14)));
}

TEST(NmMatrix, EigenvectorsAreOrthonormalAndOnlyScaledByTheMatrix) {
    std::mt19937 random(2);
    for (int size = 1; size <= 6; ++size) {
        for (int rank = 1; rank <= size; ++rank) {
            NmMatrix a(size);
            // A sum of outer products is symmetric. With rank below size, zero is an eigenvalue,
            // repeated when they differ by two or more, and the solver must still give
            // perpendicular vectors for it.
            for (int k = 0; k < rank; ++k)
                a.addOuterProduct(randomMatrix(size, 1, random).getColumn(0));
            NmMatrix vectors = a;
            NmVector values;
            ASSERT_TRUE(vectors.symmetricEigen(values));

            for (int k = 0; k < size; ++k) {
                const NmVector v = vectors.getColumn(k);
                EXPECT_LT((a * v - values[k] * v).maxAbs(), 1e-12);
                for (int j = 0; j < size; ++j)
                    EXPECT_NEAR(v.dot(vectors.getColumn(j)), j == k ? 1.0 : 0.0, 1e-13);
            }
        }
    }
}

TEST(NmMatrix, EigenvaluesStayInDiagonalOrderAndNanFails) {
    NmMatrix diagonal = matrixOf({{2.0, 0.0, 0.0}, {0.0, 7.0, 0.0}, {0.0, 0.0, -1.0}});
    NmVector values;
    ASSERT_TRUE(diagonal.symmetricEigen(values));
    // The values are not sorted; each stays with its column.
    EXPECT_THAT(valuesOf(values), ElementsAre(2, 7, -1));
    EXPECT_THAT(valuesOf(diagonal.getColumn(1)), ElementsAre(0, 1, 0));
    EXPECT_FALSE(matrixOf({{1.0, NAN}, {NAN, 1.0}}).symmetricEigen(values));
}

TEST(NmMatrix, TableauDecidesEquationsWithBounds) {
    // x + y = sum, 2x + 2y = twice, x <= 1, y <= 2, x and y not negative.
    const auto decide = [](double sum, double twice) {
        NmVector b{sum, twice, 1.0, 2.0};
        // Zero marks the two equations, Slack the two upper bounds.
        NmIntVector rows(4, NmLabel::Slack);
        rows[0] = rows[1] = NmLabel::Zero;
        NmIntVector columns(2, NmLabel::Variable);
        return matrixOf({{1.0, 1.0}, {2.0, 2.0}, {1.0, 0.0}, {0.0, 1.0}}).decideFeasibility(b, rows, columns, 1e-12);
    };
    // 3 is the largest sum the bounds allow, reached just at (1, 2), so 3.1 fails. In the last
    // case 2x + 2y = 3 contradicts x + y = 1.
    EXPECT_EQ(decide(2.5, 5.0), NmFeasibility::Feasible);
    EXPECT_EQ(decide(3.0, 6.0), NmFeasibility::Feasible);
    EXPECT_EQ(decide(3.1, 6.2), NmFeasibility::Infeasible);
    EXPECT_EQ(decide(-0.1, -0.2), NmFeasibility::Infeasible);
    EXPECT_EQ(decide(1.0, 3.0), NmFeasibility::Infeasible);
}

} // namespace
