// Owner of the precompiled test-framework header that every test executable reuses.
int main()
{
    return 0;
}
