// A bare freeglut + OpenGL window of the program's size and display mode,
// doing nothing: what the window library alone costs, for scripts/bench-idle.
#include <GL/freeglut.h>

int main(int argc, char** argv)
{
    glutInitWindowSize(640, 480);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
    glutCreateWindow("Bare");
    glutDisplayFunc([] {
        glClear(GL_COLOR_BUFFER_BIT);
        glutSwapBuffers();
    });
    glutMainLoop();
}
