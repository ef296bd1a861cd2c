// The program of a folder's link check: it runs nothing; what matters is that it links.
int main()
{
    return 0;
}
